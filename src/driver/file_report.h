// What became of one file of a run, how a file's work is guarded, and how a
// failure is reported.

#ifndef RTETRK_DRIVER_FILE_REPORT_H_
#define RTETRK_DRIVER_FILE_REPORT_H_

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "text/messages.h"

namespace driver {

struct FileReport {
  text::Outcome outcome = text::Outcome::ok;
  std::string what;  // the name that a diagnostic gives
  // The diagnostic's reason, or for an unexpected error what went wrong;
  // empty for none.
  std::string why;
  // For a run that succeeded: what it could not do as it should, one
  // diagnostic each, naming its file (a replaced file's group not kept,
  // bytes after the end record not copied).
  struct Warning {
    std::string what;
    std::string why;
  };
  std::vector<Warning> warnings;
  // The name that a conversion's output took; empty until it took one.
  std::string output;
  // A batch's input that is the same file as one named before it, under
  // this name, and was not converted again.
  std::string same_as;
  // For an input that can't be opened, a second diagnostic after the
  // first: the name that was likely meant (input_name_hint()); empty for
  // none.
  std::string hint;
  // With --draw, the name that the picture took; empty until it took one.
  std::string picture;
  // With --draw, a picture that could not be written, though its output
  // was: reported as an output would be, and the output stays.
  struct Failure {
    text::Outcome outcome;
    std::string what;
    std::string why;
  };
  std::optional<Failure> picture_failure;

  bool ok() const { return outcome == text::Outcome::ok; }
};

// The report of a wildcard pattern that matched no file: its input can't
// be opened, because there is none.
FileReport unmatched_pattern(const std::string& pattern);

// The report of the input `name` that could not be opened, for `error`,
// with its hint.
FileReport cant_open_input(const std::string& name, std::error_code error);

// The hint for the input `name` that could not be opened: a name with a
// '.' only in its folder part ("./trip", "my.maps/trip") is used as it is,
// without ".gdb"; when the file of that name with ".gdb" added exists (and
// is not a folder), the reason that says so and names that file. Empty
// otherwise.
std::string input_name_hint(const std::string& name);

// Runs `work`, the whole of one file's conversion or listing, and returns
// its report. When `work` throws, whatever it had open has been closed as
// the exception left it (a temporary output is removed), and the report is
// out_of_memory for memory that could not be had, or a string longer than
// memory allows, and unexpected_error for anything else, naming `what`.
FileReport run_guarded(const std::string& what,
                       const std::function<FileReport()>& work);

// Reports the warnings of a run that succeeded, one diagnostic each on
// `err`.
void report_warnings(const FileReport& report, std::ostream& err);

// Reports a failure: its message on `out` (for an unexpected error followed
// by what went wrong), and its diagnostic, if it has one, then its hint, if
// it has one, on `err`. With `named`, the message line begins with the
// file's name and a colon, as a listing of many files says which one
// failed.
void report_failure(const FileReport& report, std::ostream& out,
                    std::ostream& err, bool named = false);

}  // namespace driver

#endif  // RTETRK_DRIVER_FILE_REPORT_H_

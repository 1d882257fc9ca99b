// What the tool prints on standard output: the messages, a contract for
// scripts that must not change; how each outcome of a run is reported, by
// its message and its exit status; the help text and the problem lines of a
// usage error. What it prints on standard error is in diagnostics.h.

#ifndef RTETRK_TEXT_MESSAGES_H_
#define RTETRK_TEXT_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "convert/result.h"

namespace text {

constexpr char USAGE_MESSAGE[] = "Usage = rtetrk infile[.gdb] outfile[.gdb]\n";
constexpr char VERSION_PREFIX[] = "rtetrk ";
constexpr char CANT_OPEN_INPUT_MESSAGE[] = "Can't open input file\n";
constexpr char CANT_OPEN_OUTPUT_MESSAGE[] = "Can't open output file\n";
constexpr char NOT_GDB_MESSAGE[] = "Input file not in GDB format\n";
constexpr char TRUNCATED_MESSAGE[] = "Input file is truncated or corrupt\n";
constexpr char CANT_READ_INPUT_MESSAGE[] = "Can't read input file\n";
constexpr char CANT_WRITE_OUTPUT_MESSAGE[] = "Can't write output file\n";
constexpr char OUT_OF_MEMORY_MESSAGE[] = "Not enough memory\n";
constexpr char DATA_AFTER_END_MESSAGE[] =
    "Input file has data after its end record\n";
constexpr char UNEXPECTED_ERROR_MESSAGE[] = "Unexpected error: ";
constexpr char DONE_MESSAGE[] = "Route->Track conversion done!\n";
// Printed once for each link point dropped because its track was full.
constexpr char ROUTE_POINT_LIMIT_MESSAGE[] =
    "Route point limit reached - track truncated!\n";

// A start from Explorer: what a double-click shows, and the last line of
// every such start, after which the window waits for Enter.
constexpr char EXPLORER_INTRODUCTION[] =
    "rtetrk converts the routes of GDB files into tracks.\n"
    "Drop GDB files on rtetrk.exe, or on a shortcut to it: each one becomes\n"
    "NAME-track.gdb beside it, and nothing is ever replaced.\n"
    "To choose the options, run 'rtetrk --help' in a console.\n";
constexpr char PRESS_ENTER_MESSAGE[] = "Press Enter to close this window.\n";

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Every way a run, or the part of it for one file, can end.
enum class Outcome {
  // How a conversion or a listing ended, one for each convert::Status
  // (outcome_of()).
  ok,                    // the output is complete, or the file was listed
  not_gdb,               // the input has no valid preamble
  truncated_or_corrupt,  // the input ends early or a record is broken
  read_error,            // the system failed a read
  write_error,           // writing, finishing or moving the output failed
  // The driver's own: what goes wrong around the conversion.
  usage_error,       // the command line asks for nothing that can be done
  cant_open_input,   // missing, unreadable or a directory
  cant_open_output,  // its directory or an existing output not writable
  data_after_end,    // converting in place would lose what follows 'V'
  out_of_memory,     // more than memory could hold (also a conversion's
                     // Status::out_of_memory)
  unexpected_error,  // anything else that went wrong
};

// The outcome of a conversion or a listing that ended with `status`. A
// track whose length cannot be framed comes from a route name of nearly
// 4 GiB: the input is reported as unusable.
Outcome outcome_of(convert::Status status);

// How an outcome is reported.
struct Report {
  const char* message;  // the whole line; for unexpected_error its start
  int exit_status;
};

Report report_of(Outcome outcome);

// The message of a failure, whole: report_of()'s message, for an unexpected
// error followed by `why` and a line end. With `named`, the line begins
// with the file's name, `name`, and a colon, as a listing of many files
// says which one failed.
std::string failure_message(Outcome outcome, std::string_view why,
                            std::string_view name = {}, bool named = false);

// The line that --version prints.
std::string version_line();

// The line of a batch that names a file's input as given and the output
// written, and with --draw the name its picture took, if it took one; for
// a file that failed before its output was named, the input and a colon.
std::string batch_line(std::string_view input, std::string_view output,
                       std::string_view picture = {});

// The line of a batch for an input that is the same file as `first`, named
// before it: it is converted once.
std::string same_file_line(std::string_view input, std::string_view first);

// The lines that --help prints after the usage line.
std::string help_options();

// The problem lines of a usage error, each with its '\n'. An argument that
// one quotes is shown by printable_name().
std::string option_takes_no_value(std::string_view option);
std::string option_needs_value(std::string_view option);
std::string option_value_out_of_range(std::string_view option, uint32_t low,
                                      uint32_t high, std::string_view value);
std::string unknown_option(std::string_view option);
std::string options_exclude_each_other(std::string_view first,
                                       std::string_view second);
std::string wrong_number_of_files(size_t found);
std::string nothing_to_list();
std::string option_needs_files(std::string_view option);
std::string out_dir_needs_batch();
std::string not_a_folder(std::string_view name);
// A folder that can't be looked at, for `error`; `link` when its name is a
// symbolic link (that the system refuses to follow, say).
std::string folder_not_reached(std::string_view name, bool link,
                               std::error_code error);
std::string empty_file_name();
std::string empty_folder_name();
std::string names_a_folder(std::string_view name);
std::string picture_is_output(std::string_view name);

}  // namespace text

#endif  // RTETRK_TEXT_MESSAGES_H_

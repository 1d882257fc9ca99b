/*
 * Builds, guards and prints FileReport values for one file of a run. cant_open_input() pairs the
 * system's reason with the hint from input_name_hint(), which asks the file system whether the
 * name with DEFAULT_EXTENSION added exists. run_guarded() turns exceptions from a file's work into
 * reports, and report_failure() writes the message to `out` and the diagnostic and hint to `err`.
 */
#include "driver/file_report.h"

#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "driver/command_line.h"
#include "driver/platform/file_names.h"
#include "text/diagnostics.h"

namespace driver {

FileReport unmatched_pattern(const std::string& pattern) {
  FileReport report;
  report.outcome = text::Outcome::cant_open_input;
  report.what = pattern;
  report.why = text::no_match_reason();
  return report;
}

FileReport cant_open_input(const std::string& name, std::error_code error) {
  FileReport report;
  report.outcome = text::Outcome::cant_open_input;
  report.what = name;
  report.why = error.message();
  report.hint = input_name_hint(name);
  return report;
}

std::string input_name_hint(const std::string& name) {
  if (!dot_only_in_folder(name)) return {};
  const std::string meant = name + DEFAULT_EXTENSION;
  std::error_code error;
  // With an error_code, status() reports failure through `error` and gives a status for which
  // exists() is false, so a failed lookup just gives no hint.
  const std::filesystem::file_status status =
      std::filesystem::status(path_from_utf8(meant), error);
  if (!std::filesystem::exists(status) ||
      std::filesystem::is_directory(status)) {
    return {};
  }
  return text::dot_in_folder_hint(meant);
}

FileReport run_guarded(const std::string& what,
                       const std::function<FileReport()>& work) {
  FileReport failed;
  failed.what = what;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    failed.outcome = text::Outcome::out_of_memory;
  } catch (const std::length_error&) {
    failed.outcome = text::Outcome::out_of_memory;
  } catch (const std::exception& error) {
    failed.outcome = text::Outcome::unexpected_error;
    failed.why = error.what();
  }
  return failed;
}

void report_warnings(const FileReport& report, std::ostream& err) {
  for (const FileReport::Warning& warning : report.warnings) {
    err << text::diagnostic(warning.what, warning.why);
  }
}

void report_failure(const FileReport& report, std::ostream& out,
                    std::ostream& err, bool named) {
  out << text::failure_message(report.outcome, report.why, report.what, named);
  // For unexpected_error, `why` is already passed to failure_message(), so it is not repeated on
  // `err`.
  if (report.outcome != text::Outcome::unexpected_error &&
      !report.why.empty()) {
    err << text::diagnostic(report.what, report.why);
  }
  if (!report.hint.empty()) err << text::diagnostic(report.what, report.hint);
}

}  // namespace driver

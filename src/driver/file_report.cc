#include "driver/file_report.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "driver/text/diagnostics.h"

namespace driver {

FileReport unmatched_pattern(const std::string& pattern) {
  FileReport report;
  report.outcome = Outcome::cant_open_input;
  report.what = pattern;
  report.why = no_match_reason();
  return report;
}

FileReport run_guarded(const std::string& what,
                       const std::function<FileReport()>& work) {
  FileReport failed;
  failed.what = what;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    failed.outcome = Outcome::out_of_memory;
  } catch (const std::length_error&) {
    failed.outcome = Outcome::out_of_memory;
  } catch (const std::exception& error) {
    failed.outcome = Outcome::unexpected_error;
    failed.why = error.what();
  }
  return failed;
}

void report_warnings(const FileReport& report, std::ostream& err) {
  for (const FileReport::Warning& warning : report.warnings) {
    err << diagnostic(warning.what, warning.why);
  }
}

void report_failure(const FileReport& report, std::ostream& out,
                    std::ostream& err, bool named) {
  out << failure_message(report.outcome, report.why, report.what, named);
  if (report.outcome != Outcome::unexpected_error && !report.why.empty()) {
    err << diagnostic(report.what, report.why);
  }
}

}  // namespace driver

#include "driver/run.h"

#include <filesystem>
#include <system_error>

#include "driver/command_line.h"
#include "driver/platform/console.h"
#include "driver/platform/file_names.h"
#include "text/diagnostics.h"
#include "text/messages.h"

namespace driver {

namespace {

// Runs the tool on a command line, as run() does but for the wait at the
// end of a start from Explorer.
int run_command_line(int argc, const char* const* argv, std::ostream& out,
                     std::ostream& err, const Environment& environment) {
  CommandLine command_line =
      parse_command_line(argc, argv, environment.explorer_start);
  // A batch's folder must be there before anything is converted. One that
  // can't be looked at, for a reason other than its absence, is named with
  // that reason (a link that the system refuses to follow: permission
  // denied).
  std::error_code error;
  const std::filesystem::path out_dir = path_from_utf8(command_line.out_dir);
  if (command_line.request == Request::batch && !command_line.out_dir.empty() &&
      !std::filesystem::is_directory(out_dir, error)) {
    command_line.request = Request::usage_error;
    if (!error || error == std::errc::no_such_file_or_directory ||
        error == std::errc::not_a_directory) {
      command_line.problem = text::not_a_folder(command_line.out_dir);
    } else {
      std::error_code unused;
      command_line.problem = text::folder_not_reached(
          command_line.out_dir,
          std::filesystem::is_symlink(
              std::filesystem::symlink_status(out_dir, unused)),
          error);
    }
  }
  switch (command_line.request) {
    case Request::help:
      out << text::USAGE_MESSAGE << text::help_options();
      return text::EXIT_OK;
    case Request::version:
      out << text::version_line();
      return text::EXIT_OK;
    case Request::usage_error: {
      // A double-click: what the tool does, and how to use it.
      if (environment.explorer_start && command_line.problem.empty()) {
        out << text::EXPLORER_INTRODUCTION;
        return text::EXIT_OK;
      }
      // The problem and the usage line on standard output, where scripts
      // find them; where to read more on standard error.
      out << command_line.problem;
      text::Report report = text::report_of(text::Outcome::usage_error);
      out << report.message;
      err << text::TRY_HELP_MESSAGE;
      return report.exit_status;
    }
    case Request::convert:
    case Request::batch:
    case Request::list:
      break;
  }
  return run_jobs(jobs_of(command_line), command_line, out, err, environment);
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Environment& environment) {
  const int status = run_command_line(argc, argv, out, err, environment);
  if (environment.explorer_start) {
    pause_for_enter(text::PRESS_ENTER_MESSAGE, out, err, environment.keyboard);
  }
  return status;
}

}  // namespace driver

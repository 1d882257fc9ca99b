#include "driver/run.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "convert/route_to_track.h"
#include "driver/command_line.h"
#include "driver/diagnostics.h"
#include "driver/input_file.h"
#include "driver/list_files.h"
#include "driver/messages.h"
#include "driver/output_file.h"
#include "driver/platform.h"
#include "gdb/threaded_sink.h"

namespace driver {

namespace {

namespace fs = std::filesystem;

using convert::Outcome;

// What the front end reports of a conversion: its outcome, and what a
// diagnostic adds.
struct Converted {
  Outcome outcome = Outcome::converted;
  std::string what;  // the file a diagnostic names
  std::string why;   // the diagnostic's reason; empty for none
  convert::ConversionReport report;
};

// Converts the named input into the named output. The limit messages go to
// `messages`, and a line for each route that was cut to `cut_lines`, as
// the route's track is written; either may be null.
Converted convert_files(const FileNames& names,
                        const convert::TrackOptions& options,
                        std::ostream* messages, std::ostream* cut_lines,
                        FileSystem& file_system) {
  Converted result;
  result.what = names.input;
  InputFile input(path_from_utf8(names.input));
  if (!input.is_open()) {
    result.outcome = Outcome::cant_open_input;
    result.why = input.error().message();
    return result;
  }
  OutputFile output(file_system);
  if (!output.open(path_from_utf8(names.output))) {
    result.outcome = Outcome::cant_open_output;
    result.what = names.output;
    result.why = output.error().message();
    return result;
  }

  if (cut_lines) {
    result.report.cut_route = [&](const convert::CutRoute& route) {
      *cut_lines << cut_route_line(names.output, route, options.capacity);
    };
  }
  gdb::ByteReader reader(input);
  // A large output is written on a thread of its own.
  gdb::ThreadedSink sink(output);
  gdb::ByteWriter writer(sink);
  result.outcome = convert::convert_stream(reader, writer, options, messages,
                                           &result.report);
  // The input is closed before the output replaces it: some systems cannot
  // replace a file that is still open.
  input.close();
  if (result.outcome == Outcome::converted && !output.commit()) {
    result.outcome = Outcome::write_error;
  }
  if (result.outcome == Outcome::write_error) {
    result.what = names.output;
    result.why = "write error: " + output.error().message();
  } else if (result.outcome != Outcome::converted) {
    result.why =
        failure_reason(result.outcome, result.report.failure, input.error());
  }
  return result;
}

// convert_files(), with the exceptions that can escape it as outcomes.
Converted convert_files_safely(const CommandLine& command_line,
                               std::ostream* messages, std::ostream* cut_lines,
                               FileSystem& file_system) {
  // An exception unwinds through the files, which removes the temporary
  // output, before it is reported.
  Converted failed;
  failed.what = command_line.files.input;
  try {
    return convert_files(command_line.files, command_line.options, messages,
                         cut_lines, file_system);
  } catch (const std::bad_alloc&) {
    failed.outcome = Outcome::out_of_memory;
  } catch (const std::length_error&) {  // a string longer than memory allows
    failed.outcome = Outcome::out_of_memory;
  } catch (const std::exception& error) {
    failed.outcome = Outcome::unexpected_error;
    failed.why = error.what();
  }
  return failed;
}

// Runs a conversion and reports it: its message on `out`, diagnostics on
// `err`. Quiet, a conversion that succeeds prints nothing.
int convert_and_report(const CommandLine& command_line, std::ostream& out,
                       std::ostream& err, FileSystem& file_system) {
  const bool quiet = command_line.quiet;
  Converted converted =
      convert_files_safely(command_line, quiet ? nullptr : &out,
                           quiet ? nullptr : &err, file_system);
  const Outcome outcome = converted.outcome;
  Report report = report_of(outcome);
  if (outcome == Outcome::converted) {
    if (!quiet) out << report.message;
    return report.exit_status;
  }
  out << report.message;
  if (outcome == Outcome::unexpected_error) {
    out << converted.why << '\n';
  } else if (!converted.why.empty()) {
    err << diagnostic(converted.what, converted.why);
  }
  return report.exit_status;
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        FileSystem& file_system) {
  CommandLine command_line = parse_command_line(argc, argv);
  switch (command_line.request) {
    case Request::help:
      out << USAGE_MESSAGE << help_options();
      return EXIT_OK;
    case Request::version:
      out << VERSION_PREFIX << RTETRK_VERSION << '\n';
      return EXIT_OK;
    case Request::usage_error: {
      out << command_line.problem;
      Report report = report_of(Outcome::usage_error);
      out << report.message;
      if (argc <= 1) err << TRY_HELP_MESSAGE;
      return report.exit_status;
    }
    case Request::list:
      return list_files(command_line.listed, command_line.options,
                        command_line.quiet, out, err);
    case Request::convert:
      break;
  }
  return convert_and_report(command_line, out, err, file_system);
}

}  // namespace driver

#include "driver/run.h"

#include <optional>
#include <string>

#include "convert/route_to_track.h"
#include "driver/command_line.h"
#include "driver/conversion_messages.h"
#include "driver/diagnostics.h"
#include "driver/file_report.h"
#include "driver/input_file.h"
#include "driver/list_files.h"
#include "driver/messages.h"
#include "driver/output_file.h"
#include "driver/platform.h"
#include "gdb/threaded_sink.h"

namespace driver {

namespace {

// Converts the named input into the named output, telling what happens to
// `observer`. The output's file-system calls go through `file_system`.
FileReport convert_files(const FileNames& names,
                         const convert::TrackOptions& options,
                         convert::TrackObserver& observer,
                         FileSystem& file_system) {
  FileReport report;
  report.what = names.input;
  InputFile input(path_from_utf8(names.input));
  if (!input.is_open()) {
    report.outcome = Outcome::cant_open_input;
    report.why = input.error().message();
    return report;
  }
  OutputFile output(file_system);
  if (!output.open(path_from_utf8(names.output))) {
    report.outcome = Outcome::cant_open_output;
    report.what = names.output;
    report.why = output.failure();
    return report;
  }

  gdb::ByteReader reader(input);
  // A large output is written on a thread of its own.
  gdb::ThreadedSink sink(output);
  gdb::ByteWriter writer(sink);
  convert::Result result =
      convert::convert_stream(reader, writer, options, observer);
  // The input is closed before the output replaces it: some systems cannot
  // replace a file that is still open.
  input.close();
  // Converted in place, a file with more after its end record would lose
  // it: nothing after 'V' is read or written.
  const std::optional<uint64_t> size = input.regular_size();
  if (result.ok() && size && *size > reader.position() && input.identity() &&
      input.identity() == output.replaced()) {
    output.discard();
    report.outcome = Outcome::data_after_end;
    report.why = std::to_string(*size - reader.position()) +
                 " bytes after its end record ('V') would be lost by a "
                 "conversion in place; it was left alone: convert it to "
                 "another name";
    return report;
  }
  if (result.ok() && !output.commit()) {
    result.status = convert::Status::write_error;
  }
  report.outcome = outcome_of(result.status);
  if (result.ok()) {
    report.what = names.output;
    for (std::string& warning : output.warnings()) {
      report.warnings.push_back({names.output, std::move(warning)});
    }
    // Converted to another name, what follows the end record is not
    // copied, as it never was; a person may not know it is there.
    if (size && *size > reader.position()) {
      const uint64_t after = *size - reader.position();
      report.warnings.push_back(
          {names.input, std::to_string(after) +
                            (after == 1 ? " byte" : " bytes") +
                            " after its end record ('V') not copied"});
    }
  }
  if (result.status == convert::Status::write_error) {
    report.what = names.output;
    report.why = "write error: " + output.error().message();
  } else if (!result.ok()) {
    report.why = failure_reason(result.status, result.failure, input.error());
  }
  return report;
}

// Runs a conversion and reports it: its messages on `out`, diagnostics on
// `err`. Quiet, a conversion that succeeds prints nothing.
int convert_and_report(const CommandLine& command_line, std::ostream& out,
                       std::ostream& err, const Environment& environment) {
  const bool quiet = command_line.quiet;
  const FileNames& names = command_line.files;
  ConversionMessages messages(quiet ? nullptr : &out, quiet ? nullptr : &err,
                              names.output, command_line.options.capacity,
                              environment.terminal);
  FileReport report = run_guarded(names.input, [&] {
    return convert_files(names, command_line.options, messages,
                         *environment.file_system);
  });
  if (!report.ok()) {
    report_failure(report, out, err);
  } else if (!quiet) {
    report_warnings(report, err);
    out << report_of(report.outcome).message;
  }
  return report_of(report.outcome).exit_status;
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Environment& environment) {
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
  return convert_and_report(command_line, out, err, environment);
}

}  // namespace driver

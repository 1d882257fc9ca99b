#include "driver/run.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "convert/route_to_track.h"
#include "driver/command_line.h"
#include "driver/conversion_messages.h"
#include "driver/file_report.h"
#include "driver/input_file.h"
#include "driver/list_files.h"
#include "driver/output_file.h"
#include "driver/platform.h"
#include "driver/text/diagnostics.h"
#include "driver/text/messages.h"
#include "gdb/threaded_sink.h"

namespace driver {

namespace {

// Where the last path component of `name` begins.
size_t last_component(std::string_view name) {
  size_t at = name.size();
  while (at != 0 && !is_path_separator(name[at - 1])) --at;
  return at;
}

// The folder in which a batch puts the output for `input`, as a prefix of
// its name: empty, or ending in a separator.
std::string batch_folder(const std::string& input, const std::string& out_dir) {
  if (out_dir.empty()) return input.substr(0, last_component(input));
  if (is_path_separator(out_dir.back())) return out_dir;
#ifdef _WIN32
  return out_dir + '\\';
#else
  return out_dir + '/';
#endif
}

std::string batch_file_name(const std::string& input, uint32_t number) {
  std::string stem = input.substr(last_component(input));
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot != 0) stem.erase(dot);
  stem += "-track";
  if (number > 1) stem += "-" + std::to_string(number);
  return stem + DEFAULT_EXTENSION;
}

// Whether the output replaces the input: the same file by identity, or, on
// a file system that ignores case, under another spelling.
bool same_file(const InputFile& input, const std::filesystem::path& input_path,
               const OutputFile& output) {
  if (!input.identity() || !output.replaced()) return false;
  return input.identity() == output.replaced() ||
         same_file_by_case(input_path, output.replaced_path());
}

// Where a conversion's output goes: in the two-name form the named file,
// replaced if it exists; in a batch a new file named for the input, which
// replaces nothing.
struct OutputTarget {
  std::string name;  // the two-name form's output
  bool batch = false;
  std::string out_dir;  // a batch's folder; empty for each input's own
};

// Converts the named input into the output, telling what happens to
// `observer`. The output's file-system calls go through `file_system`.
FileReport convert_files(const std::string& input_name,
                         const OutputTarget& target,
                         const convert::TrackOptions& options,
                         convert::TrackObserver& observer,
                         FileSystem& file_system) {
  FileReport report;
  report.what = input_name;
  InputFile input(path_from_utf8(input_name));
  if (!input.is_open()) {
    report.outcome = Outcome::cant_open_input;
    report.why = input.error().message();
    return report;
  }
  // In a batch, the name is known only once it is taken; until then the
  // first choice stands for it.
  std::string output_name =
      target.batch ? batch_output_name(input_name, target.out_dir, 1)
                   : target.name;
  OutputFile output(file_system);
  const std::string folder = batch_folder(input_name, target.out_dir);
  if (target.batch
          ? !output.open_new(path_from_utf8(folder))
          : !output.open(path_from_utf8(output_name), input.identity())) {
    report.outcome = Outcome::cant_open_output;
    report.what = target.batch ? (folder.empty() ? "." : folder) : output_name;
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
  if (result.ok() && size && *size > reader.position() &&
      same_file(input, path_from_utf8(input_name), output)) {
    output.discard();
    report.outcome = Outcome::data_after_end;
    report.why = data_after_end_reason(*size - reader.position());
    return report;
  }
  if (result.ok()) {
    bool committed = false;
    if (target.batch) {
      uint32_t number = 0;
      committed = output.commit_new(
          [&](uint32_t n) {
            return path_from_utf8(batch_file_name(input_name, n));
          },
          number);
      if (committed) {
        output_name = batch_output_name(input_name, target.out_dir, number);
        report.output = output_name;
      }
    } else {
      committed = output.commit();
    }
    if (!committed) result.status = convert::Status::write_error;
  }
  report.outcome = outcome_of(result.status);
  if (result.ok()) {
    report.what = output_name;
    for (std::string& warning : output.warnings()) {
      report.warnings.push_back({output_name, std::move(warning)});
    }
    // Converted to another name, what follows the end record is not
    // copied, as it never was; a person may not know it is there.
    if (size && *size > reader.position()) {
      const uint64_t after = *size - reader.position();
      report.warnings.push_back({input_name, bytes_not_copied_warning(after)});
    }
  }
  if (result.status == convert::Status::write_error) {
    report.what = output_name;
    report.why = write_error_reason(output.error());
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
    return convert_files(names.input, {names.output, false, ""},
                         command_line.options, messages,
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

// Converts each file of a batch in turn, each to a new file of its own,
// and reports each: a line that names its input and output, then its
// messages. Quiet, a file that converts prints nothing. The route lines on
// `err` name the input, as its output is named only at the end.
int convert_batch(const CommandLine& command_line, std::ostream& out,
                  std::ostream& err, const Environment& environment) {
  const bool quiet = command_line.quiet;
  const OutputTarget target{"", true, command_line.out_dir};
  // Every pattern is expanded before the first output is made, so that no
  // output of this run is one of its inputs.
  const std::vector<InputName> inputs = expand_wildcards(command_line.listed);
  int status = EXIT_OK;
  for (const InputName& input : inputs) {
    ConversionMessages messages(quiet ? nullptr : &out, quiet ? nullptr : &err,
                                input.name, command_line.options.capacity,
                                environment.terminal);
    messages.hold();
    FileReport report =
        input.unmatched
            ? unmatched_pattern(input.name)
            : run_guarded(input.name, [&] {
                return convert_files(input.name, target, command_line.options,
                                     messages, *environment.file_system);
              });
    if (!report.ok() || !quiet) out << batch_line(input.name, report.output);
    messages.release();
    if (!report.ok()) {
      report_failure(report, out, err);
      status = report_of(report.outcome).exit_status;
    } else if (!quiet) {
      report_warnings(report, err);
      out << report_of(report.outcome).message;
    }
  }
  return status;
}

// Runs the tool on a command line, as run() does but for the wait at the
// end of a start from Explorer.
int run_command_line(int argc, const char* const* argv, std::ostream& out,
                     std::ostream& err, const Environment& environment) {
  CommandLine command_line =
      parse_command_line(argc, argv, environment.explorer_start);
  // A batch's folder must be there before anything is converted.
  std::error_code error;
  if (command_line.request == Request::batch && !command_line.out_dir.empty() &&
      !std::filesystem::is_directory(path_from_utf8(command_line.out_dir),
                                     error)) {
    command_line.request = Request::usage_error;
    command_line.problem = not_a_folder(command_line.out_dir);
  }
  switch (command_line.request) {
    case Request::help:
      out << USAGE_MESSAGE << help_options();
      return EXIT_OK;
    case Request::version:
      out << version_line();
      return EXIT_OK;
    case Request::usage_error: {
      // A double-click: what the tool does, and how to use it.
      if (environment.explorer_start && command_line.problem.empty()) {
        out << EXPLORER_INTRODUCTION;
        return EXIT_OK;
      }
      out << command_line.problem;
      Report report = report_of(Outcome::usage_error);
      out << report.message;
      if (argc <= 1) err << TRY_HELP_MESSAGE;
      return report.exit_status;
    }
    case Request::list:
      return list_files(expand_wildcards(command_line.listed),
                        command_line.options, command_line.quiet, out, err);
    case Request::batch:
      return convert_batch(command_line, out, err, environment);
    case Request::convert:
      break;
  }
  return convert_and_report(command_line, out, err, environment);
}

}  // namespace

std::string batch_output_name(const std::string& input,
                              const std::string& out_dir, uint32_t number) {
  return batch_folder(input, out_dir) + batch_file_name(input, number);
}

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Environment& environment) {
  const int status = run_command_line(argc, argv, out, err, environment);
  // Started from Explorer, the window closes with the process: it stays
  // until the messages have been read.
  if (environment.explorer_start) {
    out << PRESS_ENTER_MESSAGE;
    out.flush();
    err.flush();
    std::string line;
    if (environment.keyboard) std::getline(*environment.keyboard, line);
  }
  return status;
}

}  // namespace driver

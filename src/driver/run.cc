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
#include "driver/messages.h"
#include "driver/output_file.h"
#include "driver/platform.h"
#include "gdb/threaded_sink.h"

namespace driver {

namespace {

namespace fs = std::filesystem;

using convert::Outcome;

// The input file, read unbuffered: the ByteReader's buffer is the only one.
class InputFile {
 public:
  // Nothing is opened for a directory, which some systems let fopen open.
  explicit InputFile(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return;
    file_ = open_file(path, "rb");
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~InputFile() { close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  std::FILE* get() const { return file_; }
  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  std::FILE* file_ = nullptr;
};

// Converts the named input into the named output.
Outcome convert_files(const FileNames& names,
                      const convert::TrackOptions& options,
                      std::ostream& messages) {
  InputFile input(path_from_utf8(names.input));
  if (!input.is_open()) return Outcome::cant_open_input;
  OutputFile output;
  if (!output.open(path_from_utf8(names.output))) {
    return Outcome::cant_open_output;
  }

  gdb::FileSource source(input.get());
  gdb::ByteReader reader(source);
  // A large output is written on a thread of its own.
  gdb::ThreadedSink sink(output);
  gdb::ByteWriter writer(sink);
  Outcome outcome = convert::convert_stream(reader, writer, options, &messages);
  // The input is closed before the output replaces it: some systems cannot
  // replace a file that is still open.
  input.close();
  if (outcome == Outcome::converted && !output.commit()) {
    outcome = Outcome::write_error;
  }
  return outcome;
}

// convert_files(), with the exceptions that can escape it as outcomes.
// `detail` receives what an unexpected error said.
Outcome convert_files_safely(const CommandLine& command_line,
                             std::ostream& messages, std::string& detail) {
  // An exception unwinds through the files, which removes the temporary
  // output, before it is reported.
  try {
    return convert_files(command_line.files, command_line.options, messages);
  } catch (const std::bad_alloc&) {
    return Outcome::out_of_memory;
  } catch (const std::length_error&) {  // a string longer than memory allows
    return Outcome::out_of_memory;
  } catch (const std::exception& error) {
    detail = error.what();
    return Outcome::unexpected_error;
  }
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out,
        std::ostream& err) {
  (void)err;  // nothing is added to the messages yet
  CommandLine command_line = parse_command_line(argc, argv);
  Outcome outcome = Outcome::usage_error;
  std::string detail;
  switch (command_line.request) {
    case Request::help:
      out << USAGE_MESSAGE << help_options();
      return EXIT_OK;
    case Request::version:
      out << VERSION_PREFIX << RTETRK_VERSION << '\n';
      return EXIT_OK;
    case Request::usage_error:
      out << command_line.problem;
      break;
    case Request::convert:
      outcome = convert_files_safely(command_line, out, detail);
      break;
  }
  Report report = report_of(outcome);
  out << report.message;
  if (outcome == Outcome::unexpected_error) out << detail << '\n';
  return report.exit_status;
}

}  // namespace driver

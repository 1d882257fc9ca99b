#include <csignal>
#include <iostream>
#include <system_error>

#include "driver/platform/console.h"
#include "driver/run.h"
#include "driver/standard_output.h"
#include "text/diagnostics.h"
#include "text/messages.h"

#ifdef _WIN32
#include <windows.h>

#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "driver/platform/file_names.h"
#endif

namespace {

// Whether standard output is a console that text reaches through its own
// stream buffer (Windows).
bool console_output = false;

// Opens the standard streams that the tool was started without on the null
// device, before anything else is opened: the first file opened would
// otherwise take the number of a closed one, and messages or diagnostics
// would be written into it, the output among them. False if one could not
// be: the run then ends before it opens a file.
bool standard_streams_open() {
  if (const std::error_code error = driver::open_closed_standard_streams()) {
    std::cerr << text::diagnostic(driver::NULL_DEVICE, error.message());
    return false;
  }
  return true;
}

int run_tool(int argc, const char* const* argv) {
  // A closed standard output or a file size limit must not kill the run
  // halfway: messages then go nowhere, and a write past the size limit
  // fails and is reported like any failed write.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // The messages go to standard output, the diagnostics that add to them
  // to standard error. Standard output is checked once more at the end: a
  // run whose messages could not all be written ends with status 1, its
  // work done, and says why unless the reader just went away (a closed
  // pipe: `rtetrk --list big | head`).
  driver::Environment environment;
  environment.terminal = driver::standard_output_is_terminal();
  environment.error_terminal = driver::standard_error_is_terminal();
  environment.same_terminal = driver::standard_streams_share_terminal();
#ifdef _WIN32
  environment.explorer_start = driver::started_from_explorer();
  environment.keyboard = &std::cin;
#endif
  driver::StandardOutput standard_output(environment.terminal);
  std::streambuf* own = std::cout.rdbuf();
  if (!console_output) std::cout.rdbuf(&standard_output);
  int status = driver::run(argc, argv, std::cout, std::cerr, environment);
  std::cout.flush();
  std::cout.rdbuf(own);
  if (const std::error_code error = standard_output.error()) {
    if (error != std::errc::broken_pipe) {
      std::cerr << text::diagnostic(text::STANDARD_OUTPUT, error.message());
    }
    if (status == text::EXIT_OK) status = text::EXIT_FAILED;
  }
  std::cerr.flush();
  return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands a program its arguments as UTF-16; the narrow ones that main
// gets would have lost every character outside the code page. Standard
// output stays in text mode, so each message ends in CR LF there.
int wmain(int argc, wchar_t** argv) {
  if (!standard_streams_open()) return text::EXIT_FAILED;
  // On a console, text goes through its wide-character output: names
  // outside the console's code page show as they are.
  std::unique_ptr<std::streambuf> console_out =
      driver::console_buffer(STD_OUTPUT_HANDLE);
  std::unique_ptr<std::streambuf> console_err =
      driver::console_buffer(STD_ERROR_HANDLE);
  std::streambuf* file_out = std::cout.rdbuf();
  std::streambuf* file_err = std::cerr.rdbuf();
  if (console_out) std::cout.rdbuf(console_out.get());
  console_output = console_out != nullptr;
  if (console_err) std::cerr.rdbuf(console_err.get());
  std::vector<std::string> arguments = driver::utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  pointers.push_back(nullptr);
  int status = run_tool(argc, pointers.data());
  // The console buffers go with this function; the streams outlive it.
  std::cout.rdbuf(file_out);
  std::cerr.rdbuf(file_err);
  return status;
}
#else
int main(int argc, char** argv) {
  if (!standard_streams_open()) return text::EXIT_FAILED;
  return run_tool(argc, argv);
}
#endif

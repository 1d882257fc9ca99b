// Runs the tool in-process on a command line, for the front end's tests.

#ifndef RTETRK_TESTS_SUPPORT_RUN_TOOL_H_
#define RTETRK_TESTS_SUPPORT_RUN_TOOL_H_

#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"

namespace gdbtest {

struct RunResult {
  int status;
  std::string messages;     // standard output
  std::string diagnostics;  // standard error
};

// The output of a conversion is written through `file_system`.
inline RunResult run_tool(
    const std::vector<std::string>& arguments,
    driver::FileSystem& file_system = driver::FileSystem::system()) {
  std::vector<const char*> argv = {"rtetrk"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  std::ostringstream messages;
  std::ostringstream diagnostics;
  driver::Environment environment;
  environment.file_system = &file_system;
  int status = driver::run(static_cast<int>(argv.size()), argv.data(), messages,
                           diagnostics, environment);
  return {status, messages.str(), diagnostics.str()};
}

}  // namespace gdbtest

#endif  // RTETRK_TESTS_SUPPORT_RUN_TOOL_H_

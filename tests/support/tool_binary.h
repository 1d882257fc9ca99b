// Which built tool the end-to-end tests run.

#ifndef RTETRK_TESTS_SUPPORT_TOOL_BINARY_H_
#define RTETRK_TESTS_SUPPORT_TOOL_BINARY_H_

#include <cstdlib>
#include <string>

namespace gdbtest {

// The tool that was built with the tests, or the copy that the environment
// variable RTETRK_BINARY names (a packaged program, say).
inline std::string tool_binary() {
  const char* path = std::getenv("RTETRK_BINARY");
  return path && *path ? path : RTETRK_BINARY;
}

}  // namespace gdbtest

#endif  // RTETRK_TESTS_SUPPORT_TOOL_BINARY_H_

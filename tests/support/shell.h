// Runs a bash script in a test's directory, with the tool at hand, for the
// end-to-end tests that need a POSIX shell.

#ifndef RTETRK_TESTS_SUPPORT_SHELL_H_
#define RTETRK_TESTS_SUPPORT_SHELL_H_

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/gdb_builder.h"
#include "support/temp_dir.h"
#include "support/tool_binary.h"

namespace gdbtest {

struct ShellResult {
  int status;  // the script's exit status, or -1
  std::string stdout_text;
};

inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs `command` with bash in `dir`, where the tool is "$RTETRK"; standard
// error goes where the test's goes.
inline ShellResult shell(const ScopedTempDir& dir, const std::string& command) {
  std::string stdout_path = dir.path().string() + ".stdout";
  std::string script = "cd " + shell_quoted(dir.path().string()) +
                       " && RTETRK=" + shell_quoted(tool_binary()) + " && " +
                       command;
  std::string line =
      "bash -c " + shell_quoted(script) + " > " + shell_quoted(stdout_path);
  int raw = std::system(line.c_str());
  std::optional<Bytes> text = read_file(stdout_path);
  std::filesystem::remove(stdout_path);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
          text ? std::string(text->begin(), text->end()) : ""};
}

}  // namespace gdbtest

#endif  // RTETRK_TESTS_SUPPORT_SHELL_H_

// Runs a program as a separate process, for end-to-end tests.

#ifndef RTETRK_TESTS_SUPPORT_PROCESS_H_
#define RTETRK_TESTS_SUPPORT_PROCESS_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gdbtest {

struct ProcessResult {
  int status;  // the exit status; -1 if the process did not exit by itself
  std::string output;  // all it wrote to standard output, as written
};

// The standard streams that a program is started without, a bit each (1
// shifted by the descriptor's number): on POSIX systems the descriptor is
// closed; on Windows the handle is INVALID_HANDLE_VALUE, as standard
// input's always is there.
enum ClosedStreams : unsigned {
  CLOSED_NONE = 0,
  CLOSED_INPUT = 1,
  CLOSED_OUTPUT = 2,
  CLOSED_ERROR = 4,
};

// Runs `program` with `arguments` (UTF-8) in `directory`, without the
// standard streams that `closed` holds, and waits for it. Standard output
// goes through a file in `directory`, removed before this returns.
ProcessResult run_program(const std::string& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory,
                          unsigned closed = CLOSED_NONE);

#ifdef _WIN32
// What a program wrote to standard error, and its exit status, when the
// reader of its standard output went away early.
struct ClosedPipeResult {
  int status;          // the exit status; -1 if it had to be ended
  std::string errors;  // all it wrote to standard error
};

// How the reader of a pipe goes away.
enum class PipeEnd {
  closed,        // an anonymous pipe's read end is closed
  disconnected,  // a named pipe's server disconnects its client
};

// Runs `program` with `arguments` in `directory`, its standard output a
// pipe of which `read` bytes at most are read before its reader goes away
// as `end` says, as a reader that stops early does (`| more`, quit).
// Standard error goes through a file in `directory`. A program that has not
// ended within `milliseconds` after that is ended by force.
ClosedPipeResult run_with_closed_pipe(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::filesystem::path& directory,
                                      size_t read, PipeEnd end,
                                      unsigned long milliseconds);

// A program started in a hidden console of its own, to be sent Ctrl-C as a
// user at that console would. Its standard streams are that console. Ended by
// force if it still runs at the end of the scope, along with every process
// that it started (they are in a job of its own).
class ConsoleProgram {
 public:
  ConsoleProgram(const std::string& program,
                 const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory);
  // Starts the UTF-8 `command_line` as it is, for a program that splits it
  // by its own rules (cmd); its first word names the program, looked for
  // as CreateProcess does.
  ConsoleProgram(const std::string& command_line,
                 const std::filesystem::path& directory);
  ~ConsoleProgram();
  ConsoleProgram(const ConsoleProgram&) = delete;
  ConsoleProgram& operator=(const ConsoleProgram&) = delete;

  // Presses Ctrl-C in the program's console with `presser`, the program
  // built from press_ctrl_c.cc; false if that failed.
  bool interrupt(const std::string& presser);
  // The exit status, once the program has ended within `milliseconds`.
  std::optional<int> wait(unsigned long milliseconds);

 private:
  std::filesystem::path directory_;
  void* job_;
  void* process_;
  unsigned long id_;
};
#endif

}  // namespace gdbtest

#endif  // RTETRK_TESTS_SUPPORT_PROCESS_H_

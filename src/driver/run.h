// The run: command line, files, the record loop, and the outcome reported
// as a message and an exit status.

#ifndef RTETRK_DRIVER_RUN_H_
#define RTETRK_DRIVER_RUN_H_

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "driver/platform.h"

namespace driver {

// What a run is given besides its command line and its streams.
struct Environment {
  // The calls with which the output of a conversion is written.
  FileSystem* file_system = &FileSystem::system();
  // Standard output is a terminal, read by a person rather than a script:
  // the limit message is printed once for each cut route rather than once
  // for each link point dropped.
  bool terminal = false;
  // Started from Explorer (Windows): every name given is an input, a start
  // with none shows what the tool does, and either waits at the end for
  // Enter to be pressed on `keyboard` so that the window stays open.
  bool explorer_start = false;
  std::istream* keyboard = nullptr;
};

// The name of a batch's output for `input`, its `number`th choice:
// <stem>-track.gdb, then <stem>-track-2.gdb and so on, in `out_dir` or, if
// that is empty, in the input's folder. The stem is the input's last path
// component up to its last '.', or all of it when that '.' comes first.
std::string batch_output_name(const std::string& input,
                              const std::string& out_dir, uint32_t number);

// Runs the tool on a command line and returns its exit status. The messages
// of the tool's contract (usage, help, version, limit, failure and closing
// messages) go to `out`; `err` is for diagnostics that add to them. File
// names are UTF-8 on Windows and the system's own bytes elsewhere.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Environment& environment = {});

}  // namespace driver

#endif  // RTETRK_DRIVER_RUN_H_

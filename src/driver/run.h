// The run: command line, files, the record loop, and the outcome reported
// as a message and an exit status.

#ifndef RTETRK_DRIVER_RUN_H_
#define RTETRK_DRIVER_RUN_H_

#include <ostream>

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
};

// Runs the tool on a command line and returns its exit status. The messages
// of the tool's contract (usage, help, version, limit, failure and closing
// messages) go to `out`; `err` is for diagnostics that add to them. File
// names are UTF-8 on Windows and the system's own bytes elsewhere.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Environment& environment = {});

}  // namespace driver

#endif  // RTETRK_DRIVER_RUN_H_

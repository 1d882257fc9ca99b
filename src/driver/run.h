// The run: command line, files, the record loop, and the outcome reported
// as a message and an exit status.

#ifndef RTETRK_DRIVER_RUN_H_
#define RTETRK_DRIVER_RUN_H_

#include <ostream>

#include "driver/platform.h"

namespace driver {

// Runs the tool on a command line and returns its exit status. The messages
// of the tool's contract (usage, help, version, limit, failure and closing
// messages) go to `out`; `err` is for diagnostics that add to them. File
// names are UTF-8 on Windows and the system's own bytes elsewhere. The
// output of a conversion is written through `file_system`.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        FileSystem& file_system = FileSystem::system());

}  // namespace driver

#endif  // RTETRK_DRIVER_RUN_H_

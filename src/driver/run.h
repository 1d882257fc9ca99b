// The run: the command line, dispatched to what it asks for, and the
// outcome reported as messages and an exit status.

#ifndef RTETRK_DRIVER_RUN_H_
#define RTETRK_DRIVER_RUN_H_

#include <ostream>

#include "driver/job.h"

namespace driver {

// Runs the tool on a command line and returns its exit status. The messages
// of the tool's contract (usage, help, version, limit, failure and closing
// messages) go to `out`; `err` is for diagnostics that add to them. File
// names are UTF-8 on Windows and the system's own bytes elsewhere.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Environment& environment = {});

}  // namespace driver

#endif  // RTETRK_DRIVER_RUN_H_

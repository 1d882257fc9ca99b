// The console: the standard streams made safe to write at start, whether a
// person reads standard output, how text reaches it, whether the tool was
// started from Explorer, and the pause that keeps such a start's window
// open.
//
// What both systems share is in console.cc; each system's own in
// console_posix.cc or console_windows.cc, and the rule that tells a start
// from Explorer, built on every system, in explorer_start.cc.

#ifndef RTETRK_DRIVER_PLATFORM_CONSOLE_H_
#define RTETRK_DRIVER_PLATFORM_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <system_error>

#include "driver/platform/explorer_start.h"

namespace driver {

// The null device, as standard streams that were closed are opened on it.
extern const char NULL_DEVICE[];

// Opens each of the standard streams (descriptors 0, 1 and 2; on Windows
// those of the C runtime) that the tool was started without on the null
// device, for reading and writing; why not, if one could not be. Called
// first, before any file is opened: a file opened while a standard
// descriptor is closed takes its number, and what is written to standard
// output or standard error would then go into that file, a temporary that
// becomes the output among them.
std::error_code open_closed_standard_streams();

// Whether standard output is a terminal (on Windows, a console): a person
// reads it, not a script.
bool standard_output_is_terminal();

// Whether standard error is a terminal (on Windows, a console).
bool standard_error_is_terminal();

// Whether standard output and standard error are one terminal, where what
// goes to either shows in the order in which it was written.
bool standard_streams_share_terminal();

// Writes all `size` bytes to standard output; why not, if that failed. A
// pipe closed by its reader is std::errc::broken_pipe on every system.
std::error_code write_standard_output(const char* data, size_t size);

// Shows `prompt` on `out`, flushes both streams and waits until a line is
// read from `keyboard` (if there is one): the window of a start from
// Explorer closes with the process.
void pause_for_enter(std::string_view prompt, std::ostream& out,
                     std::ostream& err, std::istream* keyboard);

#ifdef _WIN32
// Whether the tool was started from Explorer (a double-click, files dropped
// on it or on a shortcut to it, Send To) or another file manager, rather
// than from a console, a script or another console program:
// is_explorer_start() of start_facts(). No window is looked at: where
// Windows Terminal hosts console programs, the console's window is hidden
// however the program was started.
bool started_from_explorer();

// The facts of this process's start. The processes are listed for its
// parent only where the rest of the facts allow a start from the desktop;
// elsewhere the parent's facts are left false and 0.
StartFacts start_facts();

// Fills in the parent's facts of process `process_id`: whether the process
// that the system names as its parent runs, was created no later than it,
// and the subsystem of its program.
void find_parent(unsigned long process_id, StartFacts& facts);

// The subsystem of the program that process `process_id` runs, read from
// the headers of its image file; 0 where it can't be read.
uint16_t process_subsystem(unsigned long process_id);

// Where `stream` (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE) is a console, a
// stream buffer that writes UTF-8 text through the console's wide-character
// output, so that text outside the console's code page shows as it is;
// null where it is a file or a pipe, which get the bytes unchanged.
std::unique_ptr<std::streambuf> console_buffer(unsigned long stream);
#endif

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_CONSOLE_H_

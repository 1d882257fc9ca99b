// How a start from the Windows desktop (Explorer or another file manager:
// a double-click, files dropped on the program or on a shortcut to it, Send
// To) is told apart from every other start of a console program.
//
// The rule looks at facts, not at windows: where Windows Terminal hosts
// console programs, the console's window is a hidden pseudo-console one
// whatever started the program. The rule and the reading of a program's
// subsystem from its image are here, built on every system; the facts are
// gathered from the system on Windows alone (console_windows.cc).

#ifndef RTETRK_DRIVER_PLATFORM_EXPLORER_START_H_
#define RTETRK_DRIVER_PLATFORM_EXPLORER_START_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace driver {

// The subsystems that a Windows program's image names in its optional
// header (IMAGE_SUBSYSTEM_WINDOWS_GUI and IMAGE_SUBSYSTEM_WINDOWS_CUI).
constexpr uint16_t SUBSYSTEM_WINDOWS_GUI = 2;
constexpr uint16_t SUBSYSTEM_WINDOWS_CONSOLE = 3;

// What the system says of the process and of the one that started it.
struct StartFacts {
  // How many processes are attached to the process's console: 1 when the
  // console was made for it alone.
  unsigned long processes_on_console = 0;
  // Whether standard input and standard output are that console, not a
  // file, a pipe or nothing.
  bool stdin_is_console = false;
  bool stdout_is_console = false;
  // Whether the process runs on the window station that is shown to the
  // user (WinSta0), not in a service's session that no one sees.
  bool interactive_window_station = false;
  // Whether the parent process (the one whose id the system gives as the
  // process's parent) is still running.
  bool parent_found = false;
  // Whether that process was created no later than this one: a process
  // created after it only took the parent's id once the parent had ended.
  bool parent_created_before_us = false;
  // The subsystem of the parent's program, from its image; 0 where it
  // could not be read.
  uint16_t parent_subsystem = 0;
};

// Whether the facts are those of a start from the desktop: a console made
// for the process alone, on a window station a person sees, with standard
// input and standard output that console, by a program of the Windows GUI
// subsystem that is still running. A console program (cmd, PowerShell,
// `start`, a script's interpreter, the shell of a terminal) starts it
// otherwise, and so does a program that redirects a stream or shares its
// console.
bool is_explorer_start(const StartFacts& facts);

// The subsystem that the headers of a Windows program's image (an .exe)
// name, read from the image's first `size` bytes: the MS-DOS header's "MZ"
// and the offset of the PE header, the "PE\0\0" signature, the file header,
// and the optional header's Subsystem field, at one offset in PE32 and
// PE32+ images alike. Nothing where the bytes are not such headers or end
// before the field.
std::optional<uint16_t> pe_subsystem(const uint8_t* data, size_t size);

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_EXPLORER_START_H_

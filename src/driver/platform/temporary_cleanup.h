// A named temporary removed when a signal ends the process.
//
// SIGINT, SIGTERM and SIGHUP (on Windows SIGINT and SIGBREAK: Ctrl-C and
// Ctrl-Break) remove the one temporary that is watched, then end the
// process as they would have. A signal that was ignored when the watch
// began stays ignored. What a signal does in each state of a temporary:
//
//   state of the temporary                          on a signal
//   unnamed, being written                          nothing to remove: an
//                                                   unnamed file goes with
//                                                   the process
//   named (a hidden name), being written            removed
//   unnamed, given a hidden name just before the    removed
//     move onto the output's name
//   moved onto its name, or discarded               nothing: not watched
//   FAT/exFAT: its new name claimed by an empty     the claim is left, an
//     file, just before the move over it            empty file of that name
//
// TemporaryFile watches and stops watching; only one temporary is watched
// at a time. The removal is always the system's own call, never a test's.

#ifndef RTETRK_DRIVER_PLATFORM_TEMPORARY_CLEANUP_H_
#define RTETRK_DRIVER_PLATFORM_TEMPORARY_CLEANUP_H_

#include <cstdint>
#include <filesystem>

#include "driver/platform/file_system.h"

namespace driver {

// From now on a signal that ends the process removes `name` in `folder`
// first. The folder must stay open until stop_removing_on_signal().
void remove_on_signal(const Folder& folder, const std::filesystem::path& name);

// A signal no longer removes anything; the handlers before are back.
void stop_removing_on_signal();

// Each system's part, in its file_system file: the name by which
// remove_now() finds `name` in `folder` (on Windows, where a folder has no
// handle, its whole path), and the removal itself, which a signal handler
// may call.
std::filesystem::path name_for_removal(const Folder& folder,
                                       const std::filesystem::path& name);
void remove_now(intptr_t folder,
                const std::filesystem::path::value_type* name) noexcept;

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_TEMPORARY_CLEANUP_H_

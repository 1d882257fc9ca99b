// The temporary into which an output is written, in the output's folder,
// and the two ways it takes its final name: in place of a file, or under a
// name that nothing has.
//
// Where the system and the file system have them (Linux), it is an unnamed
// file, which no other process can open and which vanishes with the
// process however it ends; it is given a name only once it is complete,
// and in place of a file that name is then moved onto the file's at once,
// with no other call between the two (no call replaces a file with an
// unnamed one). Elsewhere it is a file with a hidden name,
// ".rtetrk-<number>.tmp". While it has a name that is not its final one, a
// signal that ends the process removes it (temporary_cleanup.h).

#ifndef RTETRK_DRIVER_PLATFORM_TEMPORARY_FILE_H_
#define RTETRK_DRIVER_PLATFORM_TEMPORARY_FILE_H_

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "driver/platform/file_system.h"

namespace driver {

class TemporaryFile {
 public:
  // Does not own `files` or `folder`, which must outlive it.
  TemporaryFile(FileSystem& files, const Folder& folder)
      : files_(files), folder_(folder) {}
  // Discards the temporary unless it took its name.
  ~TemporaryFile() { discard(); }

  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the temporary, readable and writable by its owner alone.
  std::error_code create();

  // The open stream to write to, flush, sync and give permissions; null
  // once the temporary is closed.
  std::FILE* stream() const { return temporary_.file; }

  // Puts the complete temporary in place of `name` in the folder, replacing
  // a file of that name: closed first if it is named, as some systems
  // can't move an open file; an unnamed one is given a hidden name and
  // moved at once. With `write_through`, Windows returns only once the move
  // is on the storage device. On failure nothing has that name that did not
  // have it before.
  std::error_code replace(const std::filesystem::path& name,
                          bool write_through);

  // Gives the complete temporary the name `name`, which it takes only if
  // nothing has it: file_exists, and nothing changed, if something does;
  // another name may then be tried.
  std::error_code take_name(const std::filesystem::path& name);

  // Closes and removes the temporary, unless it took its name.
  void discard();

 private:
  // Closes a named temporary; nothing for an unnamed one, which stays open
  // until it has its name.
  std::error_code close_if_named();
  // The temporary is in place: it is closed and no longer watched.
  void placed();

  FileSystem& files_;
  const Folder& folder_;
  Temporary temporary_;
};

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_TEMPORARY_FILE_H_

// The output file, written safely.
//
// The bytes go into a temporary file in the output's own directory, which is
// moved onto the output's name only by commit(). Until then the output path
// is untouched: a run that fails leaves an absent output absent and an
// existing one with its old bytes, and the temporary is removed. Because the
// input is only replaced at the very end, input and output may name the same
// file.
//
// A symbolic link as the output name is followed, so that the file it points
// to is the one replaced; a link that cannot be followed to its end (a loop)
// is refused. An existing output that is not a regular file (a FIFO or a
// device) cannot be replaced; it is written directly (Mode::direct).
//
// The bytes reach the file through the ByteSink interface, whole buffers at
// a time from a ByteWriter. The stdio stream underneath is unbuffered: the
// writer's buffer is the only one, so no byte is copied twice.
//
// An output that replaces an existing file (the input itself included)
// survives a crash of the system: the temporary is flushed and synced to
// the storage device before it is renamed onto the file, and the directory
// is synced after (on Windows the move is made with write-through instead).
// Until the rename, a crash leaves the old file; after the sync of the
// directory, the new one. A failed sync is a failed write, not retried: the
// temporary is removed and the old file is left as it was, or, if only the
// sync of the directory failed, the file has been replaced but may not
// survive a crash. An output with a new name is not synced: a crash leaves
// it absent, partly written or whole, and never takes anything that existed.
//
// Every file is opened, created, written, synced, closed, moved and removed
// through the FileSystem given to the constructor, the system's own by
// default. Following links, finding what kind of file an existing output
// is and giving its permissions to the temporary go to the system directly.
//
// While the temporary exists, SIGINT, SIGTERM and SIGHUP (on Windows SIGINT
// and SIGBREAK: Ctrl-C and Ctrl-Break) remove it before they end the
// process; that removal is always the system's own. Only one OutputFile may
// be open at a time.

#ifndef RTETRK_DRIVER_OUTPUT_FILE_H_
#define RTETRK_DRIVER_OUTPUT_FILE_H_

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "driver/platform.h"
#include "gdb/byte_writer.h"

namespace driver {

class OutputFile : public gdb::ByteSink {
 public:
  // How the output is written.
  enum class Mode {
    closed,     // not open, or committed
    temporary,  // into a temporary beside the output, renamed onto it
    direct,     // into an existing output that is not a regular file
  };

  // The output's files go through `file_system`, which must outlive this
  // object.
  explicit OutputFile(FileSystem& file_system = FileSystem::system())
      : file_system_(file_system) {}
  // Closes and removes the temporary unless the output was committed.
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes sure that `path` can be written and creates the temporary beside
  // it. False if the output is a directory, an existing output cannot be
  // written, or the temporary cannot be created.
  bool open(const std::filesystem::path& path);

  // Writes to the open output; from a successful open() to commit().
  bool write(const uint8_t* data, size_t size) override;

  // Closes the file and moves the temporary onto the output's name, synced
  // as above when it replaces a file. False if flushing, syncing, closing
  // or moving failed, and the output path is then as it was; or if the
  // directory could not be synced after the move.
  bool commit();

  Mode mode() const { return mode_; }

  // Why open(), write() or commit() failed.
  std::error_code error() const { return error_; }

 private:
  void discard();
  // Keeps errno, or EIO if it is not set, as the error; returns false.
  bool fail_with_errno();

  FileSystem& file_system_;
  Mode mode_ = Mode::closed;
  std::filesystem::path target_;
  // Set in Mode::temporary. Its c_str() is what the signal handler removes.
  std::filesystem::path temporary_;
  std::optional<std::filesystem::perms> permissions_;  // of an existing output
  bool replaces_ = false;  // an existing regular file is to be replaced
  std::FILE* file_ = nullptr;
  std::error_code error_;
};

}  // namespace driver

#endif  // RTETRK_DRIVER_OUTPUT_FILE_H_

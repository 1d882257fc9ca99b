// The output file, written safely.
//
// The bytes go into a temporary file in the output's own folder, which
// takes the output's name only by commit(). Until then the output path is
// untouched: a run that fails leaves an absent output absent and an
// existing one with its old bytes, and the temporary is gone. Because the
// input is only replaced at the very end, input and output may name the
// same file.
//
// Every call is made relative to the folder, opened once: a folder renamed
// during the run, or an output path near the system's limit, changes
// nothing. Where the system and the file system have them (Linux), the
// temporary is an unnamed file, which no other process can open and which
// vanishes with the process however it ends; it is given a name only once
// it is complete, and that name is then moved onto the output's at once,
// with no other call between the two (no call replaces a file with an
// unnamed one). Elsewhere it is a file with a hidden name,
// ".rtetrk-<number>.tmp".
//
// The temporary is readable and writable by its owner alone from the
// start, and is given its final permissions once its contents are written:
// a new output's are those of any new file in its folder, 0666 masked by
// the folder's default ACL or else by the umask (or, where the file system
// refuses them, those it gives every file, as FAT does); a replaced file's
// are the old file's. A replaced file keeps everything but its contents:
// its owner, group, permissions, ACL and extended attributes are given to
// the temporary, with only the calls that change something, in this order:
// owner and group right after the temporary is made, then, once the
// contents are written, the mode, then the attributes, so that nothing
// that a write or a change of owner takes away (set-user-ID bits,
// security.capability) is lost. The old file's attributes are read in
// open(), before any input is read: where they can't be, or the owner
// can't be kept (a user replacing a colleague's file), open() fails and
// nothing is replaced; what else can't be kept (a group the user is not
// in, a mode that a FAT volume refuses) is listed in warnings() and the
// output goes on. On Windows a replaced file takes the folder's inherited
// permissions instead. A folder that is append-only or immutable is
// refused in open(): nothing named there could be renamed or removed.
//
// A symbolic link as the output name is followed as the system follows it
// when a file is opened, with its checks, so that the file it points to is
// the one replaced; a link that the system refuses to follow, one that
// loops and one that leads to no file are refused. An existing output that
// is not a regular file (a FIFO or a device) cannot be replaced; it is
// written directly (Mode::direct).
//
// The bytes reach the file through the ByteSink interface, whole buffers at
// a time from a ByteWriter. The stdio stream underneath is unbuffered: the
// writer's buffer is the only one, so no byte is copied twice.
//
// An output that replaces an existing file (the input itself included)
// survives a crash of the system: the temporary is flushed and synced to
// the storage device before it takes the file's place, and the folder is
// synced after (on Windows the move is made with write-through instead).
// Until the rename, a crash leaves the old file; after the sync of the
// folder, the new one. A failed sync of the temporary is a failed write,
// not retried: the temporary is removed and the old file is left as it
// was. A sync of the folder that fails comes after the file was replaced:
// that is a warning, as is a folder that can be written but not read and
// so can't be opened to be synced. An output with a new name is not synced: a
// crash leaves it absent, partly written or whole, and never takes
// anything that existed.
//
// A new output (open_new() and commit_new()) replaces nothing. It is
// written into a temporary in its folder like any other, and takes its name
// only when it is complete, by a step that fails rather than replace a
// file: a link of the unnamed file, or a rename that refuses to replace
// one (FileSystem::rename_no_replace, which on a file system without links
// claims the name with an exclusive create first). When the name is taken,
// the next one is tried. Nothing is reserved before then, so a run that
// ends early leaves no name behind.
//
// Every file is opened, created, written, synced, named, moved and removed
// through the FileSystem given to the constructor, the system's own by
// default.
//
// While a named temporary exists, SIGINT, SIGTERM and SIGHUP (on Windows
// SIGINT and SIGBREAK: Ctrl-C and Ctrl-Break) remove it before they end the
// process; that removal is always the system's own. Only one OutputFile may
// be open at a time.

#ifndef RTETRK_DRIVER_OUTPUT_FILE_H_
#define RTETRK_DRIVER_OUTPUT_FILE_H_

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "driver/platform.h"
#include "io/byte_writer.h"

namespace driver {

class OutputFile : public io::ByteSink {
 public:
  // How the output is written.
  enum class Mode {
    closed,     // not open, committed or discarded
    temporary,  // into a temporary beside the output, which takes its place
    direct,     // into an existing output that is not a regular file
  };

  // Does not own `file_system`, which must outlive the output.
  explicit OutputFile(FileSystem& file_system = FileSystem::system());
  // Discards the temporary unless the output was committed.
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes sure that `path` can be written and creates the temporary beside
  // it. False if the output is a folder, a link that is refused, leads
  // nowhere or changed while it was followed, its folder is append-only or
  // immutable, an existing output cannot be written, its attributes read
  // or its owner kept, or the temporary cannot be created; error() and
  // failure() then say why. `input` is the identity of the file being
  // read, where known: an existing output that is not a regular file and
  // is the input (a FIFO named twice) is refused before it is opened.
  bool open(const std::filesystem::path& path,
            const std::optional<FileIdentity>& input = std::nullopt);

  // Creates the temporary of a new output in `folder` (empty for the
  // current folder), to be committed with commit_new(). False, with
  // error() and failure() saying why, if the folder can't be opened or the
  // temporary can't be created.
  bool open_new(const std::filesystem::path& folder);

  // Puts a new output in place under the first of the names
  // `name_for(1)`, `name_for(2)`, ... that nothing has, and sets `number`
  // to the one it took. Never replaces a file. False if anything failed
  // (a name taken is no failure: the next is tried), and then no name was
  // taken.
  bool commit_new(
      const std::function<std::filesystem::path(uint32_t)>& name_for,
      uint32_t& number);

  // Writes to the open output; from a successful open() to commit().
  bool write(const uint8_t* data, size_t size) override;

  // Puts the output in place: flushed, given its permissions, synced as
  // above when it replaces a file, named, moved onto the output's name. False
  // if any of that failed, and the output path is then as it was. A folder
  // that could not be synced after the move is one of the warnings().
  bool commit();

  // Closes and removes the temporary; the output path stays as it was.
  void discard();

  Mode mode() const { return mode_; }

  // The identity of the existing file that the output replaces, if any.
  const std::optional<FileIdentity>& replaced() const { return replaced_; }
  // Its path, links followed, while it is open.
  std::filesystem::path replaced_path() const { return folder_.path / name_; }

  // Why open(), write() or commit() failed.
  std::error_code error() const { return error_; }
  // The reason to report for that failure.
  std::string failure() const;

  // What could not be kept of a replaced file, and a folder that could not
  // be synced: one line each, for a run that succeeded.
  std::vector<std::string> warnings() const;

 private:
  // Gives the temporary the replaced file's owner and group; false if its
  // owner can't be.
  bool keep_owner(const FileInfo& old);
  // Opens the output's folder; false if it can't be, or nothing in it can
  // be renamed.
  bool open_folder(const std::filesystem::path& path);
  // Creates the temporary in the open folder, with a new file's mode.
  bool create_temporary();
  // Flushes the temporary and gives it its final permissions.
  bool finish_contents(std::FILE* file);
  // Closes a named temporary, to be moved; false if that failed.
  bool close_if_named();
  // Keeps errno, or EIO if it is not set, as the error; returns false.
  bool fail_with_errno();
  // While the temporary has a name, a signal that ends the process removes
  // it first.
  void remove_on_signal(bool named);

  FileSystem& file_system_;
  Mode mode_ = Mode::closed;
  Folder folder_;
  std::filesystem::path name_;  // the output's name in the folder
  Temporary temporary_;
  std::filesystem::path signal_name_;  // what a signal removes
  bool replaces_ = false;  // an existing regular file is to be replaced
  std::optional<FileIdentity> replaced_;
  uint32_t final_mode_ = 0;
  bool synced_folder_ = false;
  std::vector<Attribute> attributes_;  // the replaced file's
  std::vector<NotKept> not_kept_;
  std::error_code folder_sync_error_;  // after the move: a warning
  std::error_code error_;
  std::string failure_;  // when not the error's own message
};

}  // namespace driver

#endif  // RTETRK_DRIVER_OUTPUT_FILE_H_

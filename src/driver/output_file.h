// The output file, written safely, and put in place as its policy says.
//
// The bytes go into a temporary in the output's own folder
// (TemporaryFile), which takes its final name only by commit(). Until then
// nothing named changes: a run that fails leaves an absent output absent
// and an existing one with its old bytes, and the temporary is gone.
// Because a file is only replaced at the very end, input and output may
// name the same file.
//
// Every call is made relative to the folder, opened once: a folder renamed
// during the run, or an output path near the system's limit, changes
// nothing.
//
// Replace(path): the output is the named file. The temporary is readable
// and writable by its owner alone from the start, and is given its final
// permissions once its contents are written: a new output's are those of
// any new file in its folder, 0666 masked by the folder's default ACL or
// else by the umask (or, where the file system refuses them, those it
// gives every file, as FAT does); a replaced file's are the old file's. A
// replaced file keeps everything but its contents: its owner, group,
// permissions, ACL and extended attributes are given to the temporary,
// with only the calls that change something, in this order: owner and
// group right after the temporary is made, then, once the contents are
// written, the mode, then the attributes, so that nothing that a write or
// a change of owner takes away (set-user-ID bits, security.capability) is
// lost. The old file's attributes are read in open(), before any input is
// read: where they can't be, or the owner can't be kept (a user replacing
// a colleague's file), open() fails and nothing is replaced; what else
// can't be kept (a group the user is not in, a mode that a FAT volume
// refuses) is listed in warnings() and the output goes on. On Windows a
// replaced file takes the folder's inherited permissions instead. A folder
// that is append-only or immutable is refused in open(): nothing named
// there could be renamed or removed.
//
// A symbolic link as the output name is followed as the system follows it
// when a file is opened, with its checks, so that the file it points to is
// the one replaced; a link that the system refuses to follow, one that
// loops and one that leads to no file are refused. An existing output that
// is not a regular file (a FIFO or a device) cannot be replaced; it is
// written directly.
//
// An output that replaces an existing file (the input itself included)
// survives a crash of the system: the temporary is flushed and synced to
// the storage device before it takes the file's place, and the folder is
// synced after (on Windows the move is made with write-through instead).
// Until the move, a crash leaves the old file; after the sync of the
// folder, the new one. A failed sync of the temporary is a failed write,
// not retried: the temporary is removed and the old file is left as it
// was. A sync of the folder that fails comes after the file was replaced:
// that is a warning, as is a folder that can be written but not read and
// so can't be opened to be synced. An output with a new name is not
// synced: a crash leaves it absent, partly written or whole, and never
// takes anything that existed.
//
// NewIn(folder): the output is a new file, which replaces nothing. It takes
// its name only when it is complete, by a step that fails rather than
// replace a file (TemporaryFile::take_name()); when the name is taken, the
// next one is tried. Nothing is reserved before then, so a run that ends
// early leaves no name behind.
//
// The bytes reach the file through the ByteSink interface, whole buffers at
// a time from a ByteWriter. The stdio stream underneath is unbuffered: the
// writer's buffer is the only one, so no byte is copied twice. Every file
// is opened, created, written, synced, named, moved and removed through the
// FileSystem given to the constructor, the system's own by default. Only
// one OutputFile may be open at a time (a signal removes its temporary).

#ifndef RTETRK_DRIVER_OUTPUT_FILE_H_
#define RTETRK_DRIVER_OUTPUT_FILE_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "driver/job.h"
#include "driver/platform/file_system.h"
#include "driver/platform/temporary_file.h"
#include "io/byte_writer.h"

namespace driver {

class OutputFile : public io::ByteSink {
 public:
  // How the output is being written.
  enum class Mode {
    closed,     // not open, committed or discarded
    temporary,  // into a temporary, which takes its final name
    direct,     // into an existing output that is not a regular file
  };

  // How commit() ended.
  enum class Commit {
    done,        // the output is in place under name()
    failed,      // error() says why; nothing named changed
    left_alone,  // it would have replaced its own input, which has bytes
                 // after its end record: nothing named changed
  };

  // Does not own `files`, which must outlive the output.
  explicit OutputFile(FileSystem& files = FileSystem::system());
  // Discards the temporary unless the output was committed.
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes sure that the output can be written as `policy` says and creates
  // the temporary. `input_path` and `input` name the file being read, where
  // known: an existing output that is not a regular file and is the input
  // (a FIFO named twice) is refused before it is opened, and commit()
  // refuses to replace the input itself when that would lose bytes.
  //
  // False, with error() and failure() saying why, if the output's folder
  // can't be opened or is append-only or immutable, the temporary can't be
  // created, or, for Replace, the output is a folder, a link that is
  // refused, leads nowhere or changed while it was followed, or an existing
  // output cannot be written, its identity or attributes read or its owner
  // kept.
  bool open(const OutputPolicy& policy,
            const std::optional<FileIdentity>& input = std::nullopt,
            const std::filesystem::path& input_path = {});

  // From now on open() refuses an existing output that is not a regular
  // file (a FIFO or a device) instead of writing to it directly, and
  // not_a_file() says so: a picture goes only where a file or nothing is.
  void files_only() { files_only_ = true; }
  // Whether open() failed for that reason.
  bool not_a_file() const { return not_a_file_; }

  // Writes to the open output; from a successful open() to commit().
  bool write(const uint8_t* data, size_t size) override;

  // Puts the complete output in place: flushed, given its permissions,
  // synced as above when it replaces a file, and named: Replace moves it
  // onto the file's name; NewIn gives it the first of its names that
  // nothing has. `after_end` is the number of bytes of the input after its
  // end record, which a conversion never reads: where they are not 0 and
  // the output would replace the input itself (the same file, or another
  // spelling of it on a file system that ignores case), nothing is
  // replaced and the result is left_alone. A folder that could not be
  // synced after the move is one of the warnings().
  Commit commit(uint64_t after_end = 0);

  // Closes and removes the temporary; nothing named changes.
  void discard();

  Mode mode() const {
    return direct_ ? Mode::direct : temporary_ ? Mode::temporary : Mode::closed;
  }

  // The output's name as a person gave it (UTF-8): the path of Replace; for
  // NewIn the name it took, or before commit() its first choice.
  const std::string& name() const { return name_; }
  // The name a diagnostic gives for a failure of open(): the output's, or
  // for NewIn its folder ("." for the current one).
  std::string open_failure_name() const;

  // Why open(), write() or commit() failed.
  std::error_code error() const { return error_; }
  // The reason to report for that failure.
  std::string failure() const;

  // What could not be kept of a replaced file, and a folder that could not
  // be synced: one line each, for a run that succeeded.
  std::vector<std::string> warnings() const;

  // Whether the output, open or discarded since, would replace the file that
  // was read (the same file, or another spelling of it on a file system
  // that ignores case).
  bool replaces_input() const;
  // Whether the open output would replace the file of `identity`; one
  // that is not known (nothing) is no file's, and never matches.
  bool replaces(const std::optional<FileIdentity>& identity) const {
    return identity && replaced_ && *identity == *replaced_;
  }
  // Whether the open output is written directly, not being a file (a device
  // or a FIFO).
  bool is_direct() const { return direct_ != nullptr; }

 private:
  bool open_replace(const Replace& replace);
  // Opens the output's folder; false if it can't be, or nothing in it can
  // be renamed.
  bool open_folder(const std::filesystem::path& path);
  // Creates the temporary in the open folder, with a new file's mode.
  bool create_temporary();
  // Gives the temporary the replaced file's owner and group; false if its
  // owner can't be.
  bool keep_owner(const FileInfo& old);
  // Flushes the temporary and gives it its final permissions.
  bool finish_contents(std::FILE* file);
  bool commit_replace();
  bool commit_new();
  // Keeps `error` as why it failed, or io_error if there is none; false.
  bool fail(std::error_code error, std::string failure = {});

  FileSystem& files_;
  OutputPolicy policy_;
  std::string name_;
  Folder folder_;
  std::filesystem::path file_name_;  // Replace: the output's name in the folder
  std::unique_ptr<TemporaryFile> temporary_;
  std::FILE* direct_ = nullptr;  // an existing output that is not a file
  std::optional<FileIdentity> input_;
  std::filesystem::path input_path_;
  std::optional<FileIdentity> replaced_;  // the existing file replaced
  // Its path, which replaces_input() still knows once the output is
  // discarded.
  std::filesystem::path replaced_path_;
  uint32_t final_mode_ = 0;
  std::vector<Attribute> attributes_;  // the replaced file's
  std::vector<NotKept> not_kept_;
  // After the move, warnings: the folder could not be opened to be
  // synced, or its sync failed.
  std::optional<std::error_code> folder_not_opened_;
  std::error_code folder_sync_error_;
  std::error_code error_;
  std::string failure_;  // when not the error's own message
  bool files_only_ = false;
  bool not_a_file_ = false;
};

}  // namespace driver

#endif  // RTETRK_DRIVER_OUTPUT_FILE_H_

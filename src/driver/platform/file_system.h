// The file system as the tool uses it: the input it reads, and the folder,
// existing file and temporary with which an output is written and moved
// into place.
//
// InputFile and OutputFile make their calls through a FileSystem, the
// system's own unless a test passes another: to see the order in which the
// calls are made, or to make one of them fail. A call that fails says why
// as a std::error_code: on POSIX systems the errno, in the generic
// category; on Windows the system's own error code, whose message is the
// system's (windows_error()).
//
// Each system's calls are in file_system_posix.cc or
// file_system_windows.cc; what both share in file_system.cc.

#ifndef RTETRK_DRIVER_PLATFORM_FILE_SYSTEM_H_
#define RTETRK_DRIVER_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace driver {

// Where a file is: on POSIX systems its device and inode, on Windows its
// volume's serial number and its file index. Two names with the same
// identity name one file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && file == other.file;
  }
};

// A file's identity with, for a regular file, its size and the time of its
// last change, of its contents or of what the system keeps of it (0 for
// anything else): a name whose stamp is the same as before names the same
// file, unchanged, even where the system gives a removed file's identity
// to a new one.
struct FileStamp {
  FileIdentity identity;
  uint64_t size = 0;
  // POSIX: the status change time (st_ctim); Windows: the last write time.
  // In nanoseconds, or the system's own unit; only compared.
  int64_t change_time = 0;
  bool operator==(const FileStamp& other) const {
    return identity == other.identity && size == other.size &&
           change_time == other.change_time;
  }
};

// What the system says of a file, without following a link.
struct FileInfo {
  enum class Type { none, regular, directory, link, other };
  Type type = Type::none;
  // Which file it is, where the system can tell: nothing on Windows where
  // the file can't be opened to ask, never an identity that another file
  // could share.
  std::optional<FileIdentity> identity;
  // POSIX only; on Windows 0.
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;  // permission bits, with set-user-ID, set-group-ID, sticky
};

// An input opened for reading, and what the open file says of itself:
// what it says is true of the file that is read.
struct Input {
  intptr_t handle = -1;  // the system's own, for the file system's calls
  // Which file it is, where the system can tell.
  std::optional<FileIdentity> identity;
  // A regular file's size; nothing for a pipe or a device, whose bytes can
  // only be counted by reading them all.
  std::optional<uint64_t> regular_size;
  // POSIX: a FIFO, whose reads wait for a writer (read_input()).
  bool fifo = false;
  // A regular file's FileStamp::change_time; 0 for anything else.
  int64_t change_time = 0;

  // Its stamp as it was opened, where the system can tell.
  std::optional<FileStamp> stamp() const {
    if (!identity) return std::nullopt;
    return FileStamp{*identity, regular_size.value_or(0), change_time};
  }

  bool is_open() const { return handle != -1; }
};

// The folder in which an output is made, held open: every file below is
// named in it, so that a folder renamed during a run, or a path near the
// system's limit, changes nothing.
struct Folder {
  std::filesystem::path path;  // as named; "." for the current folder
  intptr_t handle = -1;        // the system's own, for the file system's calls
  // Whether the folder could be opened so that it can be synced (a folder
  // that may be written but not read cannot), and if not, why.
  bool can_sync = false;
  std::error_code sync_error;
  // Linux: the folder is append-only or immutable (chattr +a, +i), so no
  // name in it can be removed or replaced.
  bool append_only = false;

  bool is_open() const { return !path.empty(); }
};

// An output while it is being written, before it takes its name: an
// unnamed file where the system and the file system have them (it is gone
// as soon as it is closed unless it was given a name), else a file of a
// fresh hidden name. TemporaryFile makes and names it through the calls
// below; nothing else looks inside.
struct Temporary {
  std::FILE* file = nullptr;
  // Its name in the folder; empty while it has none.
  std::filesystem::path name;
  // For an unnamed file: how the system will give it its name, chosen when
  // it was made. The system's own.
  int naming = 0;
};

// An extended attribute of a file (an ACL among them): its name and value.
struct Attribute {
  std::string name;
  std::string value;
};

// A metadata item of a replaced file that its replacement could not be
// given: what it was, and why.
struct NotKept {
  std::string what;  // "group 3000", "mode 0640", "attribute user.x"
  std::error_code why;
};

class FileSystem {
 public:
  // The system's own calls. They keep no state of their own.
  static FileSystem& system();

  virtual ~FileSystem() = default;

  // The input.
  //
  // Opens a file for reading, and learns from the open file its identity,
  // its size if it is a regular file, and whether it is a FIFO. A folder is
  // not opened (is_a_directory), even where the system would let it be. On
  // POSIX systems the open itself never waits: a FIFO is opened without
  // blocking, looked at, then made blocking, so that the output can be
  // checked before anything waits for the FIFO's writer.
  virtual std::error_code open_input(const std::filesystem::path& path,
                                     Input& input) = 0;
  // Reads up to `size` bytes with one read of the system, setting `count`
  // (0 at the end): a pipe, a FIFO or a device gives what has come so far,
  // without waiting for the rest of `size`. A FIFO is first waited on until
  // it has bytes or a writer has closed it, so that a FIFO whose writer
  // has not opened it yet does not read as empty.
  virtual std::error_code read_input(Input& input, uint8_t* buffer, size_t size,
                                     size_t& count) = 0;
  virtual void close_input(Input& input) = 0;
  // The stamp of the file that `path` names now, links followed, without
  // opening it (a FIFO's writer is not woken); an error if there is none.
  virtual std::error_code stamp_of(const std::filesystem::path& path,
                                   FileStamp& stamp) = 0;

  // The output's folder and the files in it.
  //
  // Opens the folder; close_folder() closes it.
  virtual std::error_code open_folder(const std::filesystem::path& path,
                                      Folder& folder) = 0;
  virtual void close_folder(Folder& folder) = 0;
  // What `name` in the folder is, without following a link; Type::none
  // when nothing has that name.
  virtual std::error_code file_info(const Folder& folder,
                                    const std::filesystem::path& name,
                                    FileInfo& info) = 0;
  // What the system says of an open file.
  virtual std::error_code file_info(std::FILE* file, FileInfo& info) = 0;
  // Opens `name` in the folder as std::fopen does, with a byte-only mode,
  // setting `file`.
  virtual std::error_code open(const Folder& folder,
                               const std::filesystem::path& name,
                               const char* mode, std::FILE*& file) = 0;
  // The extended attributes (ACLs among them) of an open file: none where
  // its file system has none; an error if they could not all be read.
  // POSIX only.
  virtual std::error_code read_attributes(
      std::FILE* file, std::vector<Attribute>& attributes) = 0;
  // Gives an open file the owner and group of a replaced file; either may
  // be left as it is with -1. POSIX only.
  virtual std::error_code set_owner(std::FILE* file, int64_t owner,
                                    int64_t group) = 0;
  // Gives an open file exactly `attributes`: those it lacks or has with
  // another value are set, those it has of its own (an ACL inherited from
  // its folder) are taken away, making only the calls that change
  // something. What could not be given goes to `not_kept`. POSIX only.
  virtual void apply_attributes(std::FILE* file,
                                const std::vector<Attribute>& attributes,
                                std::vector<NotKept>& not_kept) = 0;
  // Sets an open file's permission bits. POSIX only.
  virtual std::error_code set_mode(std::FILE* file, uint32_t mode) = 0;
  // Writes all `size` bytes to an open file.
  virtual std::error_code write(std::FILE* file, const uint8_t* data,
                                size_t size) = 0;
  // Hands what the stream still holds to the system.
  virtual std::error_code flush(std::FILE* file) = 0;
  // Waits until the file's bytes are on the storage device: fsync, on
  // Windows FlushFileBuffers.
  virtual std::error_code sync(std::FILE* file) = 0;
  // Closes a file. The stream is gone whether or not the close succeeded.
  virtual std::error_code close(std::FILE* file) = 0;

  // Temporaries, made and named by TemporaryFile.
  //
  // Makes a temporary in the folder, readable and writable by its owner
  // alone: an unnamed file where the system and the file system have them,
  // else a file of a fresh hidden name, which no other file had.
  virtual std::error_code create_temporary(const Folder& folder,
                                           Temporary& temporary) = 0;
  // Gives an unnamed temporary the name `name` in the folder, as chosen
  // when it was made; it must still be open. Fails with file_exists,
  // changing nothing, if something has that name already.
  virtual std::error_code link(const Folder& folder, Temporary& temporary,
                               const std::filesystem::path& name) = 0;
  // Moves `from` onto `to` in the folder, replacing a file of that name.
  // With `write_through`, Windows returns only once the move is on the
  // storage device (MOVEFILE_WRITE_THROUGH); elsewhere it is a rename
  // either way.
  virtual std::error_code rename(const Folder& folder,
                                 const std::filesystem::path& from,
                                 const std::filesystem::path& to,
                                 bool write_through) = 0;
  // Moves `from` to `to` in the folder unless something has that name
  // already, in which case it fails with file_exists and nothing changes:
  // renameat2 with RENAME_NOREPLACE; where the file system has no such
  // rename, a link and an unlink; where it has no links either (FAT and
  // exFAT through FUSE), an exclusive create of `to` that claims the name,
  // at once followed by a rename over the claim (a process killed between
  // the two leaves an empty file of that name); on Windows a move without
  // MOVEFILE_REPLACE_EXISTING.
  virtual std::error_code rename_no_replace(
      const Folder& folder, const std::filesystem::path& from,
      const std::filesystem::path& to) = 0;
  // Waits until the folder's entries are on the storage device: fsync of
  // the folder. Succeeds where its file system cannot sync a folder; on
  // Windows, where the write-through move does this, it does nothing.
  virtual std::error_code sync_folder(const Folder& folder) = 0;
  // Removes `name` in the folder.
  virtual std::error_code remove(const Folder& folder,
                                 const std::filesystem::path& name) = 0;
};

// The system's calls, as FileSystem::system() makes them. A test derives
// from it to watch some of them, or to make one fail, and lets the system
// make the rest.
class SystemFileSystem : public FileSystem {
 public:
  std::error_code open_input(const std::filesystem::path& path,
                             Input& input) override;
  std::error_code read_input(Input& input, uint8_t* buffer, size_t size,
                             size_t& count) override;
  void close_input(Input& input) override;
  std::error_code stamp_of(const std::filesystem::path& path,
                           FileStamp& stamp) override;
  std::error_code open_folder(const std::filesystem::path& path,
                              Folder& folder) override;
  void close_folder(Folder& folder) override;
  std::error_code file_info(const Folder& folder,
                            const std::filesystem::path& name,
                            FileInfo& info) override;
  std::error_code file_info(std::FILE* file, FileInfo& info) override;
  std::error_code open(const Folder& folder, const std::filesystem::path& name,
                       const char* mode, std::FILE*& file) override;
  std::error_code read_attributes(std::FILE* file,
                                  std::vector<Attribute>& attributes) override;
  std::error_code set_owner(std::FILE* file, int64_t owner,
                            int64_t group) override;
  void apply_attributes(std::FILE* file,
                        const std::vector<Attribute>& attributes,
                        std::vector<NotKept>& not_kept) override;
  std::error_code set_mode(std::FILE* file, uint32_t mode) override;
  std::error_code write(std::FILE* file, const uint8_t* data,
                        size_t size) override;
  std::error_code flush(std::FILE* file) override;
  std::error_code sync(std::FILE* file) override;
  std::error_code close(std::FILE* file) override;
  std::error_code create_temporary(const Folder& folder,
                                   Temporary& temporary) override;
  std::error_code link(const Folder& folder, Temporary& temporary,
                       const std::filesystem::path& name) override;
  std::error_code rename(const Folder& folder,
                         const std::filesystem::path& from,
                         const std::filesystem::path& to,
                         bool write_through) override;
  std::error_code rename_no_replace(const Folder& folder,
                                    const std::filesystem::path& from,
                                    const std::filesystem::path& to) override;
  std::error_code sync_folder(const Folder& folder) override;
  std::error_code remove(const Folder& folder,
                         const std::filesystem::path& name) override;

 protected:
  // Whether create_temporary() may make unnamed files; a test turns them
  // off to see what a system without them does.
  bool unnamed_temporaries = true;
};

// The permission bits that a new file in `folder` is given, as by
// creat(name, 0666): masked by the folder's default ACL where it has one
// (its owner, mask and other entries), else by the umask. 0 on Windows,
// where files have none.
uint32_t new_file_mode(const Folder& folder);

// Where an output named `path` is to be written. A path whose last
// component is not a symbolic link is its own target. A link is followed
// as the system follows it when a file is opened, with the checks that it
// makes there (Linux refuses a link in a world-writable sticky folder that
// belongs to another user, under fs.protected_symlinks), and `target` is
// the path it finally names, `identity` that file's.
struct LinkTarget {
  enum class Kind {
    found,     // `target` is where to write; `identity` is set for a link
    dangling,  // a link to nothing: not written through
    failed,    // `error` says why (permission_denied for a refused link,
               // too_many_symbolic_link_levels for a loop)
  };
  Kind kind = Kind::found;
  std::filesystem::path target;
  std::optional<FileIdentity> identity;
  std::error_code error;
};
LinkTarget follow_output_link(const std::filesystem::path& path);

// Whether two names of existing files, `a` and `b`, whose identities
// differ, still name one file: on a file system that ignores case but
// gives each spelling of a name its own inode number (FAT and exFAT
// through FUSE). Every link resolved, they do when, component by
// component, they name the same entry of the same folder. A name that
// resolves but is not listed verbatim in its folder is another spelling,
// which the file system folds onto a listed entry's name, in whatever
// letters it folds (no table of cases is assumed): it is the entry whose
// file agrees with it in type, size and time of last change, where one
// alone does. Names in ASCII alone are one name only if they differ in the
// case of letters. Where it can't be told for sure, `unsure_means_same`
// answers (taken for one file, a conversion in place is refused rather
// than allowed to lose what follows its end record): more than one entry
// could be the spelling, or a folder can't be listed, unless a third
// spelling of the name, another ASCII letter in another case, names nothing
// there, which shows that the folder keeps case, so that two spellings are
// two entries. Always false on Windows, where one file has one identity
// under every spelling.
bool same_file_by_case(const std::filesystem::path& a,
                       const std::filesystem::path& b,
                       bool unsure_means_same = true);

// Whether two inputs of a batch, opened as `a` and `b` (each absolute and
// lexically normal) with the identities their open files gave, are surely
// one file, so that the second need not be converted: where it can't be
// told for sure, they are two, and converting a file twice loses nothing.
// On POSIX systems one identity is one file, and so is another spelling of
// the name on a file system that ignores case (same_file_by_case()). On
// Windows, whose file index some file systems do not keep unique, the
// identity must agree with the name, spelled in another case at most.
bool surely_same_input(const std::optional<FileIdentity>& a_identity,
                       const std::filesystem::path& a,
                       const std::optional<FileIdentity>& b_identity,
                       const std::filesystem::path& b);

// A fresh hidden name for a temporary: ".rtetrk-<number>.tmp".
std::filesystem::path fresh_temporary_name();

#ifdef _WIN32
// A Windows error code as an error: its message is the system's own
// (FormatMessageW), without its final period and line end, and it compares
// equal to the std::errc that means the same where there is one
// (ERROR_FILE_EXISTS to file_exists, ERROR_ACCESS_DENIED to
// permission_denied, ...).
std::error_code windows_error(unsigned long code);
#endif

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_FILE_SYSTEM_H_

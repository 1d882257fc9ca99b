// Files by name, on each system the tool is built for.
//
// Inside the tool, file names are UTF-8 strings. On Windows, where the
// system's own names are UTF-16, they are converted to wide names before a
// file is opened: the narrow file functions there go through a code page
// and lose every character outside it. Elsewhere a name's bytes are used
// unchanged.
//
// Each system has its own implementation file: platform_posix.cc, or
// platform_windows.cc with the console's in console_windows.cc; what the
// two share is in platform.cc, and the rule that tells a start from
// Explorer in explorer_start.cc.

#ifndef RTETRK_DRIVER_PLATFORM_H_
#define RTETRK_DRIVER_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "driver/explorer_start.h"

namespace driver {

// Whether standard output is a terminal (on Windows, a console): a person
// reads it, not a script.
bool standard_output_is_terminal();

// Writes all `size` bytes to standard output; false, with the errno in
// `error`, if that failed. A pipe closed by its reader is EPIPE on every
// system.
bool write_standard_output(const char* data, size_t size, int& error);

// The path named by a UTF-8 file name. On Windows an invalid sequence
// becomes U+FFFD.
std::filesystem::path path_from_utf8(const std::string& name);

// A file named on the command line, once its wildcards are expanded.
struct InputName {
  std::string name;        // UTF-8
  bool unmatched = false;  // a pattern that matched no file
};

// The names of a batch or a listing, in order. On Windows, whose shells
// pass wildcards on as they are, a name with '*' or '?' in its last
// component is a pattern: it is replaced by the regular files of its
// folder whose long names it matches without regard to case, sorted by
// name, each file once however many patterns match it; a pattern that
// matches nothing is kept, marked unmatched. Elsewhere the shell has
// expanded them, and the names are returned as they are.
std::vector<InputName> expand_wildcards(const std::vector<std::string>& names);

// Opens a file as std::fopen does, with a byte-only `mode` such as "rb".
// Null on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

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

// What open_input() learns of the file it opened, from the open file
// itself: what it says is true of the file that is read.
struct InputInfo {
  // Which file it is, where the system can tell.
  std::optional<FileIdentity> identity;
  // A regular file's size; nothing for a pipe or a device, whose bytes can
  // only be counted by reading them all.
  std::optional<uint64_t> regular_size;
  // POSIX: a FIFO, whose reads wait for a writer (read_input()).
  bool fifo = false;
};

// Opens a file for reading and says what it is in `info`. A folder is not
// opened (EISDIR), even where the system would let it be. On POSIX systems
// the open itself never waits: a FIFO is opened without blocking, looked
// at, then made blocking, so that the output can be checked before
// anything waits for the FIFO's writer. The descriptor, or -1 with errno
// set.
int open_input(const std::filesystem::path& path, InputInfo& info);

// Reads up to `size` bytes from an input that open_input() opened, with one
// read of the system: a pipe, a FIFO or a device gives what has come so
// far, without waiting for the rest of `size`. A FIFO (`info.fifo`) is
// first waited on until it has bytes or a writer has closed it, so that a
// FIFO whose writer has not opened it yet does not read as empty. The
// number of bytes read, 0 at the end of the input, or -1 with errno set.
std::ptrdiff_t read_input(int descriptor, const InputInfo& info,
                          uint8_t* buffer, size_t size);

// Closes an input that open_input() opened.
void close_input(int descriptor);

// The folder in which the output is made, held open: every file below is
// named in it, so that a folder renamed during a run, or a path near the
// system's limit, changes nothing.
struct Folder {
  std::filesystem::path path;  // as named; "." for the current folder
  int descriptor = -1;         // POSIX: the folder's descriptor
  // POSIX: whether the folder could be opened so that it can be synced
  // (a folder that may be written but not read cannot).
  bool can_sync = false;
  std::error_code sync_error;  // why it can't be synced
  // Linux: the folder is append-only or immutable (chattr +a, +i), so no
  // name in it can be removed or replaced.
  bool append_only = false;
};

// What the system says of a name in a folder, without following a link.
struct FileInfo {
  enum class Type { none, regular, directory, link, other };
  Type type = Type::none;
  FileIdentity identity;
  // POSIX only; on Windows 0.
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;  // permission bits, with set-user-ID, set-group-ID, sticky
};

// The output while it is being written, before it takes its name.
struct Temporary {
  std::FILE* file = nullptr;
  // Its name in the folder; empty while it has none (an unnamed file, which
  // is gone as soon as it is closed unless it was given a name).
  std::filesystem::path name;
  // For an unnamed file: how it will be given its name, chosen when it was
  // made, so that nothing is written twice.
  enum class Naming { named, link_empty_path, link_proc_fd };
  Naming naming = Naming::named;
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

// The file-system calls with which the output is written and moved into
// place. OutputFile makes them through the FileSystem it is given, the
// system's own unless a test passes others: to see the order in which they
// are made, or to make one of them fail.
//
// A call that fails returns false (or null) with errno set to why, where
// the system said; the caller reports it.
class FileSystem {
 public:
  // The system's own calls. They keep no state of their own.
  static FileSystem& system();

  virtual ~FileSystem() = default;

  // Opens the folder; close_folder() closes it.
  virtual bool open_folder(const std::filesystem::path& path,
                           Folder& folder) = 0;
  virtual void close_folder(Folder& folder) = 0;
  // What `name` in the folder is, without following a link. True with
  // Type::none when nothing has that name.
  virtual bool file_info(const Folder& folder,
                         const std::filesystem::path& name, FileInfo& info) = 0;
  // Opens `name` in the folder as std::fopen does, with a byte-only mode.
  virtual std::FILE* open(const Folder& folder,
                          const std::filesystem::path& name,
                          const char* mode) = 0;
  // Makes the temporary in the folder, readable and writable by its owner
  // alone: an unnamed file where the system and the file system have them,
  // else a file of a fresh hidden name, which no other file had.
  virtual bool create_temporary(const Folder& folder, Temporary& temporary) = 0;
  // Gives the temporary the owner and group of a replaced file; either may
  // be left as it is with -1. POSIX only.
  virtual bool set_owner(Temporary& temporary, int64_t owner,
                         int64_t group) = 0;
  // The extended attributes (ACLs among them) of an open file. True with
  // none where its file system has none; false if they could not all be
  // read. POSIX only.
  virtual bool read_attributes(std::FILE* file,
                               std::vector<Attribute>& attributes) = 0;
  // Gives the temporary exactly `attributes`: those it lacks or has with
  // another value are set, those it has of its own (an ACL inherited from
  // its folder) are taken away, making only the calls that change
  // something. What could not be given goes to `not_kept`. POSIX only.
  virtual void apply_attributes(Temporary& temporary,
                                const std::vector<Attribute>& attributes,
                                std::vector<NotKept>& not_kept) = 0;
  // Sets the temporary's permission bits. POSIX only.
  virtual bool set_mode(Temporary& temporary, uint32_t mode) = 0;
  // Writes all `size` bytes to an open file.
  virtual bool write(std::FILE* file, const uint8_t* data, size_t size) = 0;
  // Hands what the stream still holds to the system.
  virtual bool flush(std::FILE* file) = 0;
  // Waits until the file's bytes are on the storage device: fsync, on
  // Windows FlushFileBuffers.
  virtual bool sync(std::FILE* file) = 0;
  // Closes a file. The stream is gone whether or not the close succeeded.
  virtual bool close(std::FILE* file) = 0;
  // Gives an unnamed temporary the name `name` in the folder, as chosen
  // when it was made; it must still be open. Fails with EEXIST, changing
  // nothing, if something has that name already.
  virtual bool link(const Folder& folder, Temporary& temporary,
                    const std::filesystem::path& name) = 0;
  // Moves `from` onto `to` in the folder, replacing a file of that name.
  // With `write_through`, Windows returns only once the move is on the
  // storage device (MOVEFILE_WRITE_THROUGH); elsewhere it is a rename
  // either way.
  virtual bool rename(const Folder& folder, const std::filesystem::path& from,
                      const std::filesystem::path& to, bool write_through) = 0;
  // Moves `from` to `to` in the folder unless something has that name
  // already, in which case it fails with EEXIST and nothing changes:
  // renameat2 with RENAME_NOREPLACE; where the file system has no such
  // rename, a link and an unlink; where it has no links either (FAT and
  // exFAT through FUSE), an exclusive create of `to` that claims the name,
  // at once followed by a rename over the claim (a process killed between
  // the two leaves an empty file of that name); on Windows a move without
  // MOVEFILE_REPLACE_EXISTING.
  virtual bool rename_no_replace(const Folder& folder,
                                 const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
  // Waits until the folder's entries are on the storage device: fsync of
  // the folder. True where its file system cannot sync a folder (EINVAL);
  // on Windows, where the write-through move does this, it does nothing.
  virtual bool sync_folder(const Folder& folder) = 0;
  // Removes `name` in the folder.
  virtual bool remove(const Folder& folder,
                      const std::filesystem::path& name) = 0;
};

// The system's calls, as FileSystem::system() makes them. A test derives
// from it to watch some of them and let the system make them all.
class SystemFileSystem : public FileSystem {
 public:
  bool open_folder(const std::filesystem::path& path, Folder& folder) override;
  void close_folder(Folder& folder) override;
  bool file_info(const Folder& folder, const std::filesystem::path& name,
                 FileInfo& info) override;
  std::FILE* open(const Folder& folder, const std::filesystem::path& name,
                  const char* mode) override;
  bool create_temporary(const Folder& folder, Temporary& temporary) override;
  bool set_owner(Temporary& temporary, int64_t owner, int64_t group) override;
  bool read_attributes(std::FILE* file,
                       std::vector<Attribute>& attributes) override;
  void apply_attributes(Temporary& temporary,
                        const std::vector<Attribute>& attributes,
                        std::vector<NotKept>& not_kept) override;
  bool set_mode(Temporary& temporary, uint32_t mode) override;
  bool write(std::FILE* file, const uint8_t* data, size_t size) override;
  bool flush(std::FILE* file) override;
  bool sync(std::FILE* file) override;
  bool close(std::FILE* file) override;
  bool link(const Folder& folder, Temporary& temporary,
            const std::filesystem::path& name) override;
  bool rename(const Folder& folder, const std::filesystem::path& from,
              const std::filesystem::path& to, bool write_through) override;
  bool rename_no_replace(const Folder& folder,
                         const std::filesystem::path& from,
                         const std::filesystem::path& to) override;
  bool sync_folder(const Folder& folder) override;
  bool remove(const Folder& folder, const std::filesystem::path& name) override;
};

// What the system says of an open file. False, with errno set, if it could
// not say.
bool file_info_of(std::FILE* file, FileInfo& info);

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
enum class LinkTarget {
  found,     // `target` is where to write; `identity` is set for a link
  dangling,  // a link to nothing: not written through
  failed,    // errno says why (EACCES for a refused link, ELOOP for a loop)
};
LinkTarget follow_output_link(const std::filesystem::path& path,
                              std::filesystem::path& target,
                              std::optional<FileIdentity>& identity);

// Whether two names of existing files, `a` and `b`, whose identities
// differ, still name one file: on a file system that ignores case but
// gives each spelling of a name its own inode number (FAT and exFAT
// through FUSE). They do when their paths, every link resolved, differ
// only in the case of ASCII letters, component by component, and no folder
// on the way lists both spellings of a component that differs (or can't be
// listed: taken for one file, whose conversion in place is then refused
// rather than allowed to lose what follows its end record). Always false on
// Windows, where one file has one identity under every spelling.
bool same_file_by_case(const std::filesystem::path& a,
                       const std::filesystem::path& b);

// A fresh hidden name for a temporary: ".rtetrk-<number>.tmp".
std::filesystem::path fresh_temporary_name();

// Removes the named temporary `name` in the folder with descriptor
// `folder` (on Windows, where there is none, `name` is the whole path). May
// be called from a signal handler.
void remove_temporary(int folder,
                      const std::filesystem::path::value_type* name);

#ifdef _WIN32
// The UTF-16 text of UTF-8 text. An invalid sequence becomes U+FFFD.
std::wstring wide_from_utf8(const std::string& text);

// The wide command line arguments of wmain, converted to UTF-8. An unpaired
// surrogate becomes U+FFFD.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);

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

// Whether `name` matches `pattern`, in which '*' stands for any run of
// characters and '?' for any one; without regard to case, as the file
// system compares names.
bool matches_pattern(const std::wstring& pattern, const std::wstring& name);

// Where `stream` (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE) is a console, a
// stream buffer that writes UTF-8 text through the console's wide-character
// output, so that text outside the console's code page shows as it is;
// null where it is a file or a pipe, which get the bytes unchanged.
std::unique_ptr<std::streambuf> console_buffer(unsigned long stream);
#endif

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_H_

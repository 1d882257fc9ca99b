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
// two share is in platform.cc.

#ifndef RTETRK_DRIVER_PLATFORM_H_
#define RTETRK_DRIVER_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace driver {

// The path named by a UTF-8 file name. On Windows an invalid sequence
// becomes U+FFFD.
std::filesystem::path path_from_utf8(const std::string& name);

// Opens a file as std::fopen does, with a byte-only `mode` such as "rb".
// Null on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// Removes a file by its system name; may be called from a signal handler.
// False, with errno set, if it could not be removed.
bool remove_file(const std::filesystem::path::value_type* name);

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

  // Opens a file as open_file() does.
  virtual std::FILE* open(const std::filesystem::path& path,
                          const char* mode) = 0;
  // Creates `path` and opens it for binary writing. Fails, with errno set
  // to EEXIST, if anything exists by that name already. On Windows the file
  // may be removed while it is open: it then goes when it is closed.
  virtual std::FILE* create_new(const std::filesystem::path& path) = 0;
  // Writes all `size` bytes to an open file.
  virtual bool write(std::FILE* file, const uint8_t* data, size_t size) = 0;
  // Hands what the stream still holds to the system.
  virtual bool flush(std::FILE* file) = 0;
  // Waits until the file's bytes are on the storage device: fsync, on
  // Windows FlushFileBuffers.
  virtual bool sync(std::FILE* file) = 0;
  // Closes a file opened by open() or create_new(). The stream is gone
  // whether or not the close succeeded.
  virtual bool close(std::FILE* file) = 0;
  // Moves a file onto a name, replacing a file of that name. With
  // `write_through`, Windows returns only once the move is on the storage
  // device (MOVEFILE_WRITE_THROUGH); elsewhere it is a rename either way.
  virtual bool rename(const std::filesystem::path& from,
                      const std::filesystem::path& to, bool write_through) = 0;
  // Waits until the directory's entries are on the storage device: fsync
  // of the directory. True where the directory cannot be opened for it or
  // its file system cannot sync a directory (EINVAL); on Windows, where the
  // write-through move does this, it does nothing.
  virtual bool sync_directory(const std::filesystem::path& directory) = 0;
  // Removes a file as remove_file() does.
  virtual bool remove(const std::filesystem::path& path) = 0;
};

// The system's calls, as FileSystem::system() makes them. A test derives
// from it to watch some of them and let the system make them all.
class SystemFileSystem : public FileSystem {
 public:
  std::FILE* open(const std::filesystem::path& path, const char* mode) override;
  std::FILE* create_new(const std::filesystem::path& path) override;
  bool write(std::FILE* file, const uint8_t* data, size_t size) override;
  bool flush(std::FILE* file) override;
  bool sync(std::FILE* file) override;
  bool close(std::FILE* file) override;
  bool rename(const std::filesystem::path& from,
              const std::filesystem::path& to, bool write_through) override;
  bool sync_directory(const std::filesystem::path& directory) override;
  bool remove(const std::filesystem::path& path) override;
};

#ifdef _WIN32
// The UTF-16 text of UTF-8 text. An invalid sequence becomes U+FFFD.
std::wstring wide_from_utf8(const std::string& text);

// The wide command line arguments of wmain, converted to UTF-8. An unpaired
// surrogate becomes U+FFFD.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);

// Where `stream` (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE) is a console, a
// stream buffer that writes UTF-8 text through the console's wide-character
// output, so that text outside the console's code page shows as it is;
// null where it is a file or a pipe, which get the bytes unchanged.
std::unique_ptr<std::streambuf> console_buffer(unsigned long stream);
#endif

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_H_

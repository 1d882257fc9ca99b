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

// Creates `path` and opens it for binary writing. Fails, with errno set to
// EEXIST, if anything exists by that name already. On Windows the file may
// be removed while it is open: it then goes when it is closed.
std::FILE* create_new_file(const std::filesystem::path& path);

// Removes a file by its system name; may be called from a signal handler.
void remove_file(const std::filesystem::path::value_type* name);

// The calls that write the output and move it into place, in one class so
// that a test can put its own in their place: to see the order in which
// they are made, or to make one of them fail. Each is false if the system
// call failed.
class OutputCalls {
 public:
  virtual ~OutputCalls() = default;
  // Writes all `size` bytes to an open file.
  virtual bool write(std::FILE* file, const uint8_t* data, size_t size);
  // Hands what the stream still holds to the system.
  virtual bool flush(std::FILE* file);
  // Waits until the file's bytes are on the storage device: fsync, on
  // Windows FlushFileBuffers.
  virtual bool sync(std::FILE* file);
  // Moves a file onto a name, replacing a file of that name. With
  // `write_through`, Windows returns only once the move is on the storage
  // device (MOVEFILE_WRITE_THROUGH); elsewhere it is a rename either way.
  virtual bool rename(const std::filesystem::path& from,
                      const std::filesystem::path& to, bool write_through);
  // Waits until the directory's entries are on the storage device: fsync
  // of the directory. True where the directory cannot be opened for it or
  // its file system cannot sync a directory (EINVAL); on Windows, where the
  // write-through move does this, it does nothing.
  virtual bool sync_directory(const std::filesystem::path& directory);
};

// The calls in use: the system's own unless a test put others in place.
OutputCalls& output_calls();
// Puts `calls` in place of the system's own; null puts those back. For
// tests, while no output is open.
void set_output_calls(OutputCalls* calls);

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

// The file calls on POSIX systems, where a file name's bytes are the
// system's own.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "driver/platform.h"

namespace driver {

namespace fs = std::filesystem;

fs::path path_from_utf8(const std::string& name) { return fs::path(name); }

std::FILE* open_file(const fs::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool remove_file(const fs::path::value_type* name) {
  return std::remove(name) == 0;
}

std::FILE* SystemFileSystem::create_new(const fs::path& path) {
  // "x": fail rather than reuse a file that is already there.
  return std::fopen(path.c_str(), "wbx");
}

bool SystemFileSystem::sync(std::FILE* file) {
  return fsync(fileno(file)) == 0;
}

bool SystemFileSystem::rename(const fs::path& from, const fs::path& to, bool) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool SystemFileSystem::sync_directory(const fs::path& directory) {
  const fs::path name = directory.empty() ? fs::path(".") : directory;
  int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be written but not read cannot be opened to be
  // synced; the file in it has been.
  if (descriptor == -1) return true;
  bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  ::close(descriptor);
  return synced;
}

}  // namespace driver

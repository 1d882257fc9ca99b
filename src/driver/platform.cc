// The file calls that both systems share: stdio's own, and those that go
// through the functions by name of each system's file.

#include "driver/platform.h"

namespace driver {

namespace fs = std::filesystem;

FileSystem& FileSystem::system() {
  static SystemFileSystem calls;
  return calls;
}

std::FILE* SystemFileSystem::open(const fs::path& path, const char* mode) {
  return open_file(path, mode);
}

bool SystemFileSystem::write(std::FILE* file, const uint8_t* data,
                             size_t size) {
  return std::fwrite(data, 1, size, file) == size;
}

bool SystemFileSystem::flush(std::FILE* file) { return std::fflush(file) == 0; }

bool SystemFileSystem::close(std::FILE* file) { return std::fclose(file) == 0; }

bool SystemFileSystem::remove(const fs::path& path) {
  return remove_file(path.c_str());
}

}  // namespace driver

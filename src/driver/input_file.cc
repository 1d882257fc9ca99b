#include "driver/input_file.h"

#include <cerrno>
#include <system_error>

#include "driver/platform.h"

namespace driver {

namespace fs = std::filesystem;

InputFile::InputFile(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) {
    error_ = std::make_error_code(std::errc::is_a_directory);
    return;
  }
  errno = 0;
  file_ = open_file(path, "rb");
  if (!file_) {
    error_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  FileInfo info;
  if (file_info_of(file_, info)) identity_ = info.identity;
  if (fs::is_regular_file(status)) {
    uintmax_t size = fs::file_size(path, error);
    if (!error) regular_size_ = size;
  }
}

InputFile::~InputFile() { close(); }

size_t InputFile::read(uint8_t* buffer, size_t size) {
  errno = 0;
  size_t count = std::fread(buffer, 1, size, file_);
  if (count < size && std::ferror(file_)) {
    error_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  }
  return count;
}

bool InputFile::failed() const { return std::ferror(file_) != 0; }

void InputFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace driver

#include "driver/input_file.h"

#include <cerrno>
#include <system_error>

namespace driver {

namespace {

std::error_code last_error() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

InputFile::InputFile(const std::filesystem::path& path) {
  errno = 0;
  descriptor_ = open_input(path, info_);
  if (descriptor_ < 0) error_ = last_error();
}

InputFile::~InputFile() { close(); }

size_t InputFile::read(uint8_t* buffer, size_t size) {
  if (descriptor_ < 0) return 0;
  errno = 0;
  const std::ptrdiff_t count = read_input(descriptor_, info_, buffer, size);
  if (count < 0) {
    failed_ = true;
    error_ = last_error();
    return 0;
  }
  return static_cast<size_t>(count);
}

void InputFile::close() {
  if (descriptor_ >= 0) close_input(descriptor_);
  descriptor_ = -1;
}

}  // namespace driver

/*
 * Adapts a FileSystem input to ByteSource: the constructor keeps the open error, read() forwards
 * to read_input(), and after one failed read every later read returns 0.
 */
#include "driver/input_file.h"

namespace driver {

InputFile::InputFile(const std::filesystem::path& path, FileSystem& files)
    : files_(files) {
  error_ = files_.open_input(path, input_);
}

InputFile::~InputFile() { close(); }

size_t InputFile::read(uint8_t* buffer, size_t size) {
  if (!input_.is_open() || failed_) return 0;
  size_t count = 0;
  if (std::error_code error = files_.read_input(input_, buffer, size, count)) {
    failed_ = true;
    error_ = error;
    return 0;
  }
  return count;
}

void InputFile::close() {
  if (input_.is_open()) files_.close_input(input_);
}

}  // namespace driver

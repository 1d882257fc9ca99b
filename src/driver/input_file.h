// The input file, read through the ByteSource interface.

#ifndef RTETRK_DRIVER_INPUT_FILE_H_
#define RTETRK_DRIVER_INPUT_FILE_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "driver/platform.h"
#include "gdb/byte_reader.h"

namespace driver {

// Opens a file by name for reading. A directory is not opened, even where
// the system would let fopen open it. The stdio stream underneath is
// unbuffered: the ByteReader's buffer is the only one.
class InputFile : public gdb::ByteSource {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile() override;

  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // Why opening or a read failed.
  std::error_code error() const { return error_; }
  // The file's size, if it is a regular file.
  std::optional<uint64_t> regular_size() const { return regular_size_; }
  // Which file it is, where the system can tell.
  const std::optional<FileIdentity>& identity() const { return identity_; }

  size_t read(uint8_t* buffer, size_t size) override;
  bool failed() const override;

  void close();

 private:
  std::FILE* file_ = nullptr;
  std::error_code error_;
  std::optional<uint64_t> regular_size_;
  std::optional<FileIdentity> identity_;
};

}  // namespace driver

#endif  // RTETRK_DRIVER_INPUT_FILE_H_

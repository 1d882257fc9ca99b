// The input file, read through the ByteSource interface.

#ifndef RTETRK_DRIVER_INPUT_FILE_H_
#define RTETRK_DRIVER_INPUT_FILE_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "driver/platform/file_system.h"
#include "io/byte_reader.h"

namespace driver {

// Opens a file by name for reading (FileSystem::open_input()), through
// `files`, the system's own by default. A folder is not opened. There is no
// buffer here: the ByteReader's is the only one. Each read is one read of
// the system, so a pipe or a FIFO gives what its writer has written so
// far, and a conversion ends as soon as the end record has come, without
// waiting for the writer to close it.
class InputFile : public io::ByteSource {
 public:
  explicit InputFile(const std::filesystem::path& path,
                     FileSystem& files = FileSystem::system());
  ~InputFile() override;

  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool is_open() const { return input_.is_open(); }
  // Why opening or a read failed.
  std::error_code error() const { return error_; }
  // The file's size, if it is a regular file.
  std::optional<uint64_t> regular_size() const { return input_.regular_size; }
  // Which file it is, where the system can tell.
  const std::optional<FileIdentity>& identity() const {
    return input_.identity;
  }
  // Its stamp as it was opened, where the system can tell.
  std::optional<FileStamp> stamp() const { return input_.stamp(); }

  size_t read(uint8_t* buffer, size_t size) override;
  bool failed() const override { return failed_; }

  void close();

 private:
  FileSystem& files_;
  Input input_;
  bool failed_ = false;  // a read failed
  std::error_code error_;
};

}  // namespace driver

#endif  // RTETRK_DRIVER_INPUT_FILE_H_

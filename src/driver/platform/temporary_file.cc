#include "driver/platform/temporary_file.h"

#include "driver/platform/temporary_cleanup.h"

namespace driver {

namespace fs = std::filesystem;

std::error_code TemporaryFile::create() {
  if (std::error_code error = files_.create_temporary(folder_, temporary_)) {
    return error;
  }
  // Unbuffered: the bytes come in whole buffers, which go straight to the
  // system.
  std::setvbuf(temporary_.file, nullptr, _IONBF, 0);
  if (!temporary_.name.empty()) remove_on_signal(folder_, temporary_.name);
  return {};
}

std::error_code TemporaryFile::close_if_named() {
  if (temporary_.name.empty() || !temporary_.file) return {};
  std::FILE* const file = temporary_.file;
  temporary_.file = nullptr;
  return files_.close(file);
}

void TemporaryFile::placed() {
  stop_removing_on_signal();
  temporary_.name.clear();
  if (temporary_.file) {
    // Unbuffered and flushed: the bytes are in the file, and its name in
    // the folder. Unnamed files are made on local file systems alone, whose
    // close reports nothing that the writes did not.
    files_.close(temporary_.file);
    temporary_.file = nullptr;
  }
}

std::error_code TemporaryFile::replace(const fs::path& name,
                                       bool write_through) {
  if (std::error_code error = close_if_named()) return error;
  if (temporary_.name.empty()) {
    // No system call can put an unnamed file in place of another: it is
    // given a name, and that name moved onto the output's at once, with
    // nothing between the two (a process killed there leaves the named
    // temporary behind). A signal that ends the process removes it.
    const fs::path hidden = fresh_temporary_name();
    remove_on_signal(folder_, hidden);
    if (std::error_code error = files_.link(folder_, temporary_, hidden)) {
      stop_removing_on_signal();
      return error;
    }
  }
  if (std::error_code error =
          files_.rename(folder_, temporary_.name, name, write_through)) {
    return error;
  }
  placed();
  return {};
}

std::error_code TemporaryFile::take_name(const fs::path& name) {
  // Neither call replaces a file: each fails with file_exists instead.
  std::error_code error;
  if (temporary_.name.empty()) {
    error = files_.link(folder_, temporary_, name);
  } else {
    error = close_if_named();
    if (!error) {
      error = files_.rename_no_replace(folder_, temporary_.name, name);
    }
  }
  if (!error) placed();
  return error;
}

void TemporaryFile::discard() {
  if (temporary_.file) {
    files_.close(temporary_.file);
    temporary_.file = nullptr;
  }
  if (!temporary_.name.empty()) {
    files_.remove(folder_, temporary_.name);
    temporary_.name.clear();
  }
  stop_removing_on_signal();
}

}  // namespace driver

// UTF-8 text on a Windows console, through its wide-character output.

#include <windows.h>

#include "driver/diagnostics.h"
#include "driver/platform.h"

namespace driver {

namespace {

// Collects the text of a stream and writes it, converted, at each end of a
// line and on a flush.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    pending_ += traits_type::to_char_type(c);
    if (c == '\n') write_pending();
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<size_t>(count));
    if (pending_.find('\n') != std::string::npos) write_pending();
    return count;
  }
  int sync() override {
    write_pending();
    return 0;
  }

 private:
  void write_pending() {
    // A sequence cut by the end waits for the rest.
    size_t whole = whole_utf8_prefix(pending_);
    std::wstring wide = wide_from_utf8(pending_.substr(0, whole));
    DWORD written = 0;
    if (!wide.empty()) {
      WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()),
                    &written, nullptr);
    }
    pending_.erase(0, whole);
  }

  HANDLE console_;
  std::string pending_;
};

}  // namespace

bool started_from_explorer() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  HWND window = GetConsoleWindow();
  if (!window || !IsWindowVisible(window)) return false;
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

std::unique_ptr<std::streambuf> console_buffer(unsigned long stream) {
  HANDLE handle = GetStdHandle(static_cast<DWORD>(stream));
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return std::make_unique<ConsoleBuffer>(handle);
}

}  // namespace driver

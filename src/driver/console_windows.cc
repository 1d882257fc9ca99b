// UTF-8 text on a Windows console, through its wide-character output.

#include <windows.h>

#include "driver/platform.h"

namespace driver {

namespace {

// How many bytes at the start of `text` hold whole UTF-8 sequences: a
// sequence cut by the end waits for the rest.
size_t whole_sequences(const std::string& text) {
  size_t end = text.size();
  for (size_t back = 1; back <= 3 && back <= end; ++back) {
    auto byte = static_cast<unsigned char>(text[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? end - back : end;
  }
  return end;
}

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
    size_t whole = whole_sequences(pending_);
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

std::unique_ptr<std::streambuf> console_buffer(unsigned long stream) {
  HANDLE handle = GetStdHandle(static_cast<DWORD>(stream));
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return std::make_unique<ConsoleBuffer>(handle);
}

}  // namespace driver

#include "driver/platform.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace driver {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

std::wstring wide_from_utf8(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

std::string utf8_from_wide(const std::wstring& wide) {
  if (wide.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                 static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      text.data(), size, nullptr, nullptr);
  return text;
}

// The errno value that says what a Windows error code says, for the
// messages that report it.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EACCES;
  }
}

}  // namespace

fs::path path_from_utf8(const std::string& name) {
  return fs::path(wide_from_utf8(name));
}

std::FILE* open_file(const fs::path& path, const char* mode) {
  std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wide_mode.c_str());
}

std::FILE* create_new_file(const fs::path& path) {
  // CreateFileW rather than _wopen: only it can share the open file for
  // deletion, which the removal on a signal needs.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = errno_of(error);
    return nullptr;
  }
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   _O_WRONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (!file) {
    _close(descriptor);
    DeleteFileW(path.c_str());
  }
  return file;
}

void remove_file(const fs::path::value_type* name) { _wremove(name); }

bool OutputCalls::sync(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool OutputCalls::rename(const fs::path& from, const fs::path& to,
                         bool write_through) {
  DWORD flags = MOVEFILE_REPLACE_EXISTING;
  if (write_through) flags |= MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  errno = errno_of(GetLastError());
  return false;
}

bool OutputCalls::sync_directory(const fs::path&) { return true; }

std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_wide(argv[i]));
  return arguments;
}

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

#else

fs::path path_from_utf8(const std::string& name) { return fs::path(name); }

std::FILE* open_file(const fs::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::FILE* create_new_file(const fs::path& path) {
  // "x": fail rather than reuse a file that is already there.
  return std::fopen(path.c_str(), "wbx");
}

void remove_file(const fs::path::value_type* name) { std::remove(name); }

bool OutputCalls::sync(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool OutputCalls::rename(const fs::path& from, const fs::path& to, bool) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool OutputCalls::sync_directory(const fs::path& directory) {
  const fs::path name = directory.empty() ? fs::path(".") : directory;
  int descriptor = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be written but not read cannot be opened to be
  // synced; the file in it has been.
  if (descriptor == -1) return true;
  bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  close(descriptor);
  return synced;
}

#endif

bool OutputCalls::write(std::FILE* file, const uint8_t* data, size_t size) {
  return std::fwrite(data, 1, size, file) == size;
}

bool OutputCalls::flush(std::FILE* file) { return std::fflush(file) == 0; }

namespace {
OutputCalls system_calls;
OutputCalls* calls_in_use = &system_calls;
}  // namespace

OutputCalls& output_calls() { return *calls_in_use; }

void set_output_calls(OutputCalls* calls) {
  calls_in_use = calls ? calls : &system_calls;
}

}  // namespace driver

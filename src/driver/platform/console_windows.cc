// The console on Windows: standard output's handle, UTF-8 text through the
// console's wide-character output, and the facts that tell a start from the
// desktop.

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/platform/console.h"
#include "driver/platform/file_names.h"
#include "driver/platform/file_system.h"
#include "text/utf8.h"

namespace driver {

static_assert(SUBSYSTEM_WINDOWS_GUI == IMAGE_SUBSYSTEM_WINDOWS_GUI &&
              SUBSYSTEM_WINDOWS_CONSOLE == IMAGE_SUBSYSTEM_WINDOWS_CUI);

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
    size_t whole = text::whole_utf8_prefix(pending_);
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

// When the process was made, in 100-nanosecond units; false if the system
// does not say.
bool creation_time(HANDLE process, ULONGLONG& time) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    return false;
  }
  time = static_cast<ULONGLONG>(created.dwHighDateTime) << 32 |
         created.dwLowDateTime;
  return true;
}

// The subsystem of the program that `process` runs; 0 where it can't be
// read.
uint16_t image_subsystem(HANDLE process) {
  std::wstring name(32768, L'\0');
  DWORD size = static_cast<DWORD>(name.size());
  if (!QueryFullProcessImageNameW(process, 0, name.data(), &size)) return 0;
  name.resize(size);
  HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // The headers come first: linkers put them in the image's first page.
  uint8_t headers[4096];
  DWORD filled = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, headers + filled, sizeof headers - filled, &read,
                  nullptr) ||
        read == 0) {
      break;
    }
    filled += read;
    if (filled == sizeof headers) break;
  }
  CloseHandle(file);
  return pe_subsystem(headers, filled).value_or(0);
}

// Lets a call of the C runtime given a closed descriptor fail with EBADF,
// where the default handler would end the process.
void ignore_invalid_parameter(const wchar_t*, const wchar_t*, const wchar_t*,
                              unsigned, uintptr_t) {}

// Whether descriptor `descriptor` of the C runtime is open on a handle of
// this process. Not when it is closed (-1), nor when it is open on none
// (-2, the C runtime's mark of a standard stream that the process was
// started without), nor on a handle value that is not one of this
// process's (a parent's, given but not inherited): a file opened later
// could be given that value, and the descriptor would then write into it.
// A file, a pipe or a console has a type; a handle of another kind is
// still one of the process's.
bool open_on_own_handle(int descriptor) {
  const intptr_t value = _get_osfhandle(descriptor);
  if (value == -1 || value == -2) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(value);
  DWORD flags;
  return GetFileType(handle) != FILE_TYPE_UNKNOWN ||
         GetHandleInformation(handle, &flags);
}

}  // namespace

const char NULL_DEVICE[] = "NUL";

// Descriptors 0 to 2 of the C runtime are the ones its standard streams
// write to, and the first ones that _wopen and _open_osfhandle give out
// when they are closed. A stream whose descriptor the C runtime marks as
// none (UCRT gives such a stream -2 itself) writes nowhere, and no file
// can be given that number.
std::error_code open_closed_standard_streams() {
  const _invalid_parameter_handler previous =
      _set_invalid_parameter_handler(ignore_invalid_parameter);
  std::error_code error;
  for (int descriptor = 0; descriptor <= 2 && !error; ++descriptor) {
    if (open_on_own_handle(descriptor)) continue;
    _doserrno = 0;
    errno = 0;
    const int opened = _wopen(L"NUL", _O_RDWR);
    if (opened == -1 ||
        (opened != descriptor && _dup2(opened, descriptor) != 0)) {
      const unsigned long code = _doserrno;
      error = code != 0 ? windows_error(code)
                        : std::error_code(errno != 0 ? errno : EBADF,
                                          std::generic_category());
    }
    if (opened != -1 && opened != descriptor) _close(opened);
  }
  _set_invalid_parameter_handler(previous);
  return error;
}

bool standard_output_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool standard_error_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// A process has at most one console: both streams on a console are on it.
bool standard_streams_share_terminal() {
  return standard_output_is_terminal() && standard_error_is_terminal();
}

std::error_code write_standard_output(const char* data, size_t size) {
  // Text mode: each '\n' is written as CR LF.
  while (size != 0) {
    const unsigned now =
        size > 0x10000000 ? 0x10000000u : static_cast<unsigned>(size);
    const int written = _write(1, data, now);
    if (written < 0) {
      // A pipe whose reader has gone: the system says ERROR_NO_DATA (the
      // read end closed), ERROR_BROKEN_PIPE (closed during the write) or
      // ERROR_PIPE_NOT_CONNECTED (a named pipe disconnected; Wine's word
      // for a closed pipe of its host), which the C runtime gives as
      // EINVAL. It is broken_pipe here, as on other systems.
      const unsigned long system_error = _doserrno;
      if (system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
          system_error == ERROR_PIPE_NOT_CONNECTED) {
        return std::make_error_code(std::errc::broken_pipe);
      }
      return system_error != 0
                 ? windows_error(system_error)
                 : std::error_code(errno, std::generic_category());
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return {};
}

uint16_t process_subsystem(unsigned long process_id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               static_cast<DWORD>(process_id));
  if (!process) return 0;
  const uint16_t subsystem = image_subsystem(process);
  CloseHandle(process);
  return subsystem;
}

void find_parent(unsigned long process_id, StartFacts& facts) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  bool listed = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == process_id) {
      listed = true;
      break;
    }
  }
  CloseHandle(snapshot);
  if (!listed) return;
  // The id may have been taken by another process since the parent ended:
  // that one was created after the process.
  HANDLE parent = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                              entry.th32ParentProcessID);
  if (!parent) return;
  facts.parent_found = true;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               static_cast<DWORD>(process_id));
  ULONGLONG parent_created = 0, process_created = 0;
  facts.parent_created_before_us = process &&
                                   creation_time(parent, parent_created) &&
                                   creation_time(process, process_created) &&
                                   parent_created <= process_created;
  if (process) CloseHandle(process);
  facts.parent_subsystem = image_subsystem(parent);
  CloseHandle(parent);
}

StartFacts start_facts() {
  StartFacts facts;
  DWORD processes[2];
  facts.processes_on_console = GetConsoleProcessList(processes, 2);
  DWORD mode;
  facts.stdin_is_console =
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  facts.stdout_is_console =
      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  USEROBJECTFLAGS flags = {};
  HWINSTA station = GetProcessWindowStation();
  facts.interactive_window_station =
      station &&
      GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags,
                                nullptr) &&
      (flags.dwFlags & WSF_VISIBLE) != 0;
  // The processes are listed only where the parent can still make this a
  // start from the desktop, not on every run of a script.
  StartFacts with_desktop_parent = facts;
  with_desktop_parent.parent_found = true;
  with_desktop_parent.parent_created_before_us = true;
  with_desktop_parent.parent_subsystem = SUBSYSTEM_WINDOWS_GUI;
  if (is_explorer_start(with_desktop_parent)) {
    find_parent(GetCurrentProcessId(), facts);
  }
  return facts;
}

bool started_from_explorer() { return is_explorer_start(start_facts()); }

std::unique_ptr<std::streambuf> console_buffer(unsigned long stream) {
  HANDLE handle = GetStdHandle(static_cast<DWORD>(stream));
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return std::make_unique<ConsoleBuffer>(handle);
}

}  // namespace driver

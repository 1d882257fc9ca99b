// The file calls on Windows, where names are UTF-16: every name is
// converted from UTF-8 and goes to the wide functions.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "driver/platform.h"

namespace driver {

namespace fs = std::filesystem;

namespace {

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

std::wstring wide_from_utf8(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

bool standard_output_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool write_standard_output(const char* data, size_t size, int& error) {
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
      // EINVAL. It is EPIPE here, as on other systems.
      const unsigned long system_error = _doserrno;
      error = system_error == ERROR_NO_DATA ||
                      system_error == ERROR_BROKEN_PIPE ||
                      system_error == ERROR_PIPE_NOT_CONNECTED
                  ? EPIPE
                  : errno;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

fs::path path_from_utf8(const std::string& name) {
  return fs::path(wide_from_utf8(name));
}

std::FILE* open_file(const fs::path& path, const char* mode) {
  std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wide_mode.c_str());
}

namespace {

// The text in capitals, as the file system folds names to compare them.
std::wstring folded(std::wstring text) {
  if (!text.empty()) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  }
  return text;
}

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Where the last component of a path begins: after its last separator, or
// after the colon of a drive ("C:*.gdb").
size_t last_component(const std::wstring& path) {
  size_t at = path.size();
  while (at != 0 && !is_separator(path[at - 1])) --at;
  if (at == 0 && path.size() >= 2 && path[1] == L':') at = 2;
  return at;
}

// The names of the regular files in the folder `prefix` names (empty for
// the current folder) that `pattern` matches, sorted by name without
// regard to case. Every long name is listed and matched here: the system's
// own matching would also match short 8.3 names.
std::vector<std::wstring> matching_files(const std::wstring& prefix,
                                         const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const std::wstring search = prefix + L"*";
  HANDLE handle = FindFirstFileExW(search.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (matches_pattern(pattern, found.cFileName)) {
      names.push_back(found.cFileName);
    }
  } while (FindNextFileW(handle, &found));
  FindClose(handle);
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) {
              return CompareStringOrdinal(a.data(), static_cast<int>(a.size()),
                                          b.data(), static_cast<int>(b.size()),
                                          TRUE) == CSTR_LESS_THAN;
            });
  return names;
}

}  // namespace

bool matches_pattern(const std::wstring& pattern, const std::wstring& name) {
  const std::wstring p = folded(pattern);
  const std::wstring s = folded(name);
  // Greedy, going back to the last '*' on a mismatch.
  size_t pi = 0, si = 0;
  size_t star = std::wstring::npos, resume = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == L'?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == L'*') {
      star = pi++;
      resume = si;
    } else if (star != std::wstring::npos) {
      pi = star + 1;
      si = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

std::vector<InputName> expand_wildcards(const std::vector<std::string>& names) {
  std::vector<InputName> inputs;
  std::set<std::wstring> taken;  // matched files, folded
  for (const std::string& name : names) {
    const std::wstring wide = wide_from_utf8(name);
    const size_t at = last_component(wide);
    const std::wstring pattern = wide.substr(at);
    if (pattern.find_first_of(L"*?") == std::wstring::npos) {
      inputs.push_back({name});
      continue;
    }
    const std::wstring prefix = wide.substr(0, at);
    const std::vector<std::wstring> matches = matching_files(prefix, pattern);
    if (matches.empty()) inputs.push_back({name, true});
    for (const std::wstring& match : matches) {
      const std::wstring path = prefix + match;
      if (!taken.insert(folded(path)).second) continue;
      inputs.push_back({utf8_from_wide(path)});
    }
  }
  return inputs;
}

std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_wide(argv[i]));
  return arguments;
}

namespace {

constexpr int TEMPORARY_NAME_TRIES = 100;

// A file's identity and kind through an open handle.
bool info_of_handle(HANDLE handle, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION data;
  if (!GetFileInformationByHandle(handle, &data)) {
    errno = errno_of(GetLastError());
    return false;
  }
  info.type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                  ? FileInfo::Type::directory
                  : FileInfo::Type::regular;
  info.identity = {data.dwVolumeSerialNumber,
                   (uint64_t{data.nFileIndexHigh} << 32) | data.nFileIndexLow};
  return true;
}

// Creates `path` and opens it for binary writing; fails with EEXIST if
// anything has that name.
std::FILE* create_new(const fs::path& path) {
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

}  // namespace

bool file_info_of(std::FILE* file, FileInfo& info) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && info_of_handle(handle, info);
}

uint32_t new_file_mode(const Folder&) { return 0; }

LinkTarget follow_output_link(const fs::path& path, fs::path& target,
                              std::optional<FileIdentity>& identity) {
  constexpr int MAX_LINKS_FOLLOWED = 40;
  identity.reset();
  target = path;
  std::error_code error;
  for (int i = 0; i < MAX_LINKS_FOLLOWED; ++i) {
    if (!fs::is_symlink(target, error)) {
      if (i == 0 || fs::exists(target, error)) return LinkTarget::found;
      if (!error) return LinkTarget::dangling;
      errno = EACCES;
      return LinkTarget::failed;
    }
    const fs::path link = fs::read_symlink(target, error);
    if (error) {
      errno = EACCES;
      return LinkTarget::failed;
    }
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  errno = ELOOP;
  return LinkTarget::failed;
}

bool same_file_by_case(const fs::path&, const fs::path&) { return false; }

int open_input(const fs::path& path, InputInfo& info) {
  info = InputInfo{};
  // _wopen refuses a folder as it refuses a file that can't be read: say
  // which it is.
  std::error_code error;
  if (fs::is_directory(path, error)) {
    errno = EISDIR;
    return -1;
  }
  const int descriptor =
      _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor == -1) return -1;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  FileInfo file;
  if (handle != INVALID_HANDLE_VALUE && info_of_handle(handle, file)) {
    info.identity = file.identity;
  }
  LARGE_INTEGER size;
  if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
      GetFileSizeEx(handle, &size)) {
    info.regular_size = static_cast<uint64_t>(size.QuadPart);
  }
  return descriptor;
}

std::ptrdiff_t read_input(int descriptor, const InputInfo&, uint8_t* buffer,
                          size_t size) {
  // One ReadFile: a pipe gives what has come so far.
  return _read(descriptor, buffer,
               static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
}

void close_input(int descriptor) { _close(descriptor); }

void remove_temporary(int, const fs::path::value_type* name) { _wremove(name); }

bool SystemFileSystem::open_folder(const fs::path& path, Folder& folder) {
  folder.path = path.empty() ? fs::path(".") : path;
  std::error_code error;
  const fs::file_status status = fs::status(folder.path, error);
  if (!fs::is_directory(status)) {
    errno = fs::exists(status) ? ENOTDIR : ENOENT;
    return false;
  }
  // The write-through move syncs the folder's entry: nothing else to do.
  folder.can_sync = true;
  return true;
}

void SystemFileSystem::close_folder(Folder&) {}

bool SystemFileSystem::file_info(const Folder& folder, const fs::path& name,
                                 FileInfo& info) {
  info = FileInfo{};
  const fs::path path = folder.path / name;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return true;
  if (error) {
    errno = EACCES;
    return false;
  }
  if (fs::is_symlink(status)) {
    info.type = FileInfo::Type::link;
    return true;
  }
  HANDLE handle = CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    info_of_handle(handle, info);
    CloseHandle(handle);
  }
  info.type = fs::is_directory(status)      ? FileInfo::Type::directory
              : fs::is_regular_file(status) ? FileInfo::Type::regular
                                            : FileInfo::Type::other;
  return true;
}

std::FILE* SystemFileSystem::open(const Folder& folder, const fs::path& name,
                                  const char* mode) {
  return open_file(folder.path / name, mode);
}

bool SystemFileSystem::create_temporary(const Folder& folder,
                                        Temporary& temporary) {
  temporary = Temporary{};
  for (int i = 0; i < TEMPORARY_NAME_TRIES; ++i) {
    const fs::path name = fresh_temporary_name();
    errno = 0;
    temporary.file = create_new(folder.path / name);
    if (temporary.file) {
      temporary.name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// A replaced file on Windows takes the folder's inherited permissions.
bool SystemFileSystem::set_owner(Temporary&, int64_t, int64_t) { return true; }

bool SystemFileSystem::read_attributes(std::FILE*,
                                       std::vector<Attribute>& attributes) {
  attributes.clear();
  return true;
}

void SystemFileSystem::apply_attributes(Temporary&,
                                        const std::vector<Attribute>&,
                                        std::vector<NotKept>&) {}

bool SystemFileSystem::set_mode(Temporary&, uint32_t) { return true; }

bool SystemFileSystem::sync(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

// Temporaries are always named here.
bool SystemFileSystem::link(const Folder&, Temporary&, const fs::path&) {
  errno = ENOSYS;
  return false;
}

bool SystemFileSystem::rename(const Folder& folder, const fs::path& from,
                              const fs::path& to, bool write_through) {
  DWORD flags = MOVEFILE_REPLACE_EXISTING;
  if (write_through) flags |= MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW((folder.path / from).c_str(), (folder.path / to).c_str(),
                  flags)) {
    return true;
  }
  errno = errno_of(GetLastError());
  return false;
}

bool SystemFileSystem::rename_no_replace(const Folder& folder,
                                         const fs::path& from,
                                         const fs::path& to) {
  if (MoveFileExW((folder.path / from).c_str(), (folder.path / to).c_str(),
                  0)) {
    return true;
  }
  errno = errno_of(GetLastError());
  return false;
}

bool SystemFileSystem::sync_folder(const Folder&) { return true; }

bool SystemFileSystem::remove(const Folder& folder, const fs::path& name) {
  return _wremove((folder.path / name).c_str()) == 0;
}

}  // namespace driver

// The file system on Windows, where names are UTF-16: every name is
// converted from UTF-8 and goes to the wide functions. A call that fails
// says why with the system's own error code (windows_error()), or, for a
// call of the C runtime that sets no system code, with its errno.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "driver/platform/file_names.h"
#include "driver/platform/file_system.h"
#include "driver/platform/temporary_cleanup.h"

namespace driver {

namespace fs = std::filesystem;

namespace {

// Bounds the loop in create_temporary. Each try draws a fresh name and only a name collision leads
// to another try, so 100 collisions in a row end with ERROR_FILE_EXISTS.
constexpr int TEMPORARY_NAME_TRIES = 100;

// Windows error codes, with the system's messages.
class WindowsCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  // FormatMessageW allocates the text itself, and the text is freed with LocalFree. It returns the
  // number of characters written, or 0 with `text` left null when the code has no message; the
  // empty result then falls through to the numbered fallback.
  std::string message(int code) const override {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text),
        0, nullptr);
    std::wstring wide(text ? text : L"", length);
    if (text) LocalFree(text);
    // Its line end and final period go: the message ends a diagnostic.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                             wide.back() == L' ' || wide.back() == L'.')) {
      // Trims trailing line ends, spaces and periods only. For example, "Access is denied.\r\n"
      // becomes "Access is denied".
      wide.pop_back();
    }
    if (wide.empty()) return "Windows error " + std::to_string(code);
    return utf8_from_wide(wide);
  }

  // Maps system codes to portable conditions, so a caller can compare a code with std::errc (as
  // create_temporary does with file_exists). Any code not listed stays a condition of this
  // category and matches only the same Windows code.
  std::error_condition default_error_condition(
      int code) const noexcept override {
    switch (static_cast<DWORD>(code)) {
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return std::errc::file_exists;
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
        return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return std::errc::permission_denied;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
      case ERROR_WRITE_PROTECT:
        return std::errc::read_only_file_system;
      case ERROR_DIRECTORY:
        return std::errc::not_a_directory;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY:
        return std::errc::not_enough_memory;
      case ERROR_NOT_SUPPORTED:
        return std::errc::not_supported;
      case ERROR_CANT_RESOLVE_FILENAME:
        return std::errc::too_many_symbolic_link_levels;
      default:
        return std::error_condition(code, *this);
    }
  }
};

// Why the system call just made failed.
std::error_code last_error() {
  // Read before any other call can overwrite it. A failure that left no code still yields
  // io_error, so a failed call never returns an empty (success) code.
  const DWORD code = GetLastError();
  return code != 0 ? windows_error(code)
                   : std::make_error_code(std::errc::io_error);
}

// Why a call of the C runtime failed: the system's code where it kept one,
// else its errno.
std::error_code runtime_error() {
  // _doserrno is only meaningful because clear_runtime_error() zeroed it before the call. Without
  // that, a stale code from an earlier call would be reported. When errno is also 0, EIO stands
  // in, so the result is never success.
  const unsigned long code = _doserrno;
  if (code != 0) return windows_error(code);
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// Clears what runtime_error() reads, before a call of the C runtime.
void clear_runtime_error() {
  // Must run just before each runtime call whose failure is read with runtime_error().
  _doserrno = 0;
  errno = 0;
}

// Volume serial plus a 64-bit file index built from its two halves. For example, high 1 and low 2
// give 0x100000002.
FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& data) {
  return {data.dwVolumeSerialNumber,
          (uint64_t{data.nFileIndexHigh} << 32) | data.nFileIndexLow};
}

// A file's identity and kind through an open handle.
std::error_code info_of_handle(HANDLE handle, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION data;
  if (!GetFileInformationByHandle(handle, &data)) return last_error();
  // Only a folder or a regular file comes from the attributes. file_info(folder, name) sets the
  // type again from the status afterwards.
  info.type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                  ? FileInfo::Type::directory
                  : FileInfo::Type::regular;
  info.identity = identity_of(data);
  return {};
}

// A file's last write time: the FileStamp::change_time of a file on a disk
// (a pipe's or a device's times say nothing of it, and are not kept).
int64_t last_write_time(const BY_HANDLE_FILE_INFORMATION& data) {
  // Joins the two 32-bit halves of the FILETIME into one 64-bit count.
  return static_cast<int64_t>(
      (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
      data.ftLastWriteTime.dwLowDateTime);
}

HANDLE handle_of(std::FILE* file) {
  // _get_osfhandle gives INVALID_HANDLE_VALUE for a stream with no valid descriptor, which both
  // callers check.
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// Creates `path` and opens it for binary writing; file_exists if anything
// has that name.
std::error_code create_new(const fs::path& path, std::FILE*& file) {
  // Null on every failure path, so a caller never holds a stream for a file that was deleted.
  file = nullptr;
  // CreateFileW rather than _wopen: only it can share the open file for
  // deletion, which the removal on a signal needs.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken. That error maps to
  // file_exists, which lets create_temporary try another name.
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  clear_runtime_error();
  // On success the descriptor owns the handle, and closing the descriptor closes the handle. On
  // failure the handle is still closed here, and the file just made is deleted so that nothing is
  // left behind.
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   _O_WRONLY | _O_BINARY);
  if (descriptor == -1) {
    const std::error_code error = runtime_error();
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    return error;
  }
  file = _fdopen(descriptor, "wb");
  if (!file) {
    const std::error_code error = runtime_error();
    // _fdopen failed, so the descriptor, which owns the handle, is closed by _close instead of
    // CloseHandle.
    _close(descriptor);
    DeleteFileW(path.c_str());
    return error;
  }
  return {};
}

}  // namespace

std::error_code windows_error(unsigned long code) {
  // A single category object: error codes compare their categories by identity, so every Windows
  // code must share this one.
  static const WindowsCategory category;
  return std::error_code(static_cast<int>(code), category);
}

uint32_t new_file_mode(const Folder&) { return 0; }

// Follows a chain of links from `path`, resolving a relative target against the folder of the link
// that names it. After 40 links the result is too_many_symbolic_link_levels.
LinkTarget follow_output_link(const fs::path& path) {
  constexpr int MAX_LINKS_FOLLOWED = 40;
  LinkTarget result;
  result.target = path;
  std::error_code error;
  for (int i = 0; i < MAX_LINKS_FOLLOWED; ++i) {
    if (!fs::is_symlink(result.target, error)) {
      // A first name that is not a link is returned as it is, even if nothing has that name yet. A
      // chain that ends at a missing name is dangling, and a failed check makes the result failed.
      if (i == 0 || fs::exists(result.target, error)) return result;
      result.kind =
          error ? LinkTarget::Kind::failed : LinkTarget::Kind::dangling;
      result.error = error;
      return result;
    }
    const fs::path link = fs::read_symlink(result.target, error);
    if (error) {
      result.kind = LinkTarget::Kind::failed;
      result.error = error;
      return result;
    }
    // For example, the link C:\out\a pointing to b\c leads to C:\out\b\c.
    result.target =
        link.is_absolute() ? link : result.target.parent_path() / link;
  }
  result.kind = LinkTarget::Kind::failed;
  result.error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return result;
}

bool same_file_by_case(const fs::path&, const fs::path&, bool) { return false; }

bool surely_same_input(const std::optional<FileIdentity>& a_identity,
                       const fs::path& a,
                       const std::optional<FileIdentity>& b_identity,
                       const fs::path& b) {
  // A file index of 0 counts as unknown, so two such identities never prove sameness.
  if (!a_identity || !b_identity || !(*a_identity == *b_identity) ||
      a_identity->file == 0) {
    return false;
  }
  // Another spelling of the name, folded as the system folds names.
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  // Ordinal comparison that ignores case. For example, "A.txt" and "a.TXT" match, but "a.txt" and
  // ".\a.txt" do not, so those give false.
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                              static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

fs::path name_for_removal(const Folder& folder, const fs::path& name) {
  return folder.path / name;
}

// The folder argument is not read: the name handed over by name_for_removal is already the full
// path. The call is just _wremove, so it can run inside the signal handler.
void remove_now(intptr_t, const fs::path::value_type* name) noexcept {
  _wremove(name);
}

// Access 0 reads only the information, so the file's contents are never opened. Size and change
// time stay 0 for anything that is not a disk file.
std::error_code SystemFileSystem::stamp_of(const fs::path& path,
                                           FileStamp& stamp) {
  // Opened for nothing but its information, as a folder may be.
  HANDLE handle =
      CreateFileW(path.c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION data;
  std::error_code error;
  if (GetFileInformationByHandle(handle, &data)) {
    stamp = FileStamp{identity_of(data), 0, 0};
    if (GetFileType(handle) == FILE_TYPE_DISK) {
      stamp.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      stamp.change_time = last_write_time(data);
    }
  } else {
    error = last_error();
  }
  // Closed on both paths; `error` stays empty on success.
  CloseHandle(handle);
  return error;
}

std::error_code SystemFileSystem::open_input(const fs::path& path,
                                             Input& input) {
  // Reset first, so a failure leaves no stale fields from an earlier input.
  input = Input{};
  // Opened with backup semantics, a folder opens too, and the open handle
  // says what it is: nothing is looked up by name first.
  HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION data;
  // Without the information the file still opens, but with no identity and no directory check.
  const bool known = GetFileInformationByHandle(handle, &data) != 0;
  if (known && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return std::make_error_code(std::errc::is_a_directory);
  }
  if (known) input.identity = identity_of(data);
  LARGE_INTEGER size;
  // Only a disk file gets regular_size; a pipe or a device leaves it unset.
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)) {
    input.regular_size = static_cast<uint64_t>(size.QuadPart);
    if (known) input.change_time = last_write_time(data);
  }
  clear_runtime_error();
  // From here the descriptor owns the handle, and close_input closes both through _close.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                         _O_RDONLY | _O_BINARY);
  if (descriptor == -1) {
    const std::error_code error = runtime_error();
    CloseHandle(handle);
    // Reset again so no identity or size survives the failed open.
    input = Input{};
    return error;
  }
  input.handle = descriptor;
  return {};
}

std::error_code SystemFileSystem::read_input(Input& input, uint8_t* buffer,
                                             size_t size, size_t& count) {
  count = 0;
  // One ReadFile: a pipe gives what has come so far.
  clear_runtime_error();
  // _read counts in int, so a request is capped at INT_MAX bytes. For example, a 3 GiB buffer
  // reads at most INT_MAX, and `count` tells how much arrived; 0 means the end.
  const int read =
      _read(static_cast<int>(input.handle), buffer,
            static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
  if (read < 0) return runtime_error();
  count = static_cast<size_t>(read);
  return {};
}

void SystemFileSystem::close_input(Input& input) {
  // -1 marks a closed input, so a second close does nothing.
  if (input.handle != -1) _close(static_cast<int>(input.handle));
  input.handle = -1;
}

std::error_code SystemFileSystem::open_folder(const fs::path& path,
                                              Folder& folder) {
  // An empty path stands for the current folder.
  const fs::path named = path.empty() ? fs::path(".") : path;
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A name that is not a folder gives ERROR_DIRECTORY, which maps to not_a_directory.
    return windows_error(ERROR_DIRECTORY);
  }
  folder.path = named;
  // The write-through move syncs the folder's entry: nothing else to do.
  folder.can_sync = true;
  return {};
}

void SystemFileSystem::close_folder(Folder& folder) { folder = Folder{}; }

std::error_code SystemFileSystem::file_info(const Folder& folder,
                                            const fs::path& name,
                                            FileInfo& info) {
  // A missing name is success with `info` left at its defaults, which is how a caller learns that
  // nothing has that name.
  info = FileInfo{};
  const fs::path path = folder.path / name;
  std::error_code error;
  // The status of the name itself; a link is not followed. The type is tested before `error`, so a
  // missing name is not reported as a failure.
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return {};
  if (error) return error;
  if (fs::is_symlink(status)) {
    info.type = FileInfo::Type::link;
    return {};
  }
  // A file that can't be opened to ask (or, opened, does not say) is left
  // with no identity, which matches none.
  HANDLE handle = CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    // Any error here is not returned. The type it sets is overwritten just below, so only the
    // identity is kept from it.
    info_of_handle(handle, info);
    CloseHandle(handle);
  }
  // From the status, not the handle, so a device or other special file is reported as other.
  info.type = fs::is_directory(status)      ? FileInfo::Type::directory
              : fs::is_regular_file(status) ? FileInfo::Type::regular
                                            : FileInfo::Type::other;
  return {};
}

std::error_code SystemFileSystem::file_info(std::FILE* file, FileInfo& info) {
  const HANDLE handle = handle_of(file);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::make_error_code(std::errc::bad_file_descriptor);
  }
  return info_of_handle(handle, info);
}

std::error_code SystemFileSystem::open(const Folder& folder,
                                       const fs::path& name, const char* mode,
                                       std::FILE*& file) {
  // Widens the mode character by character; only plain ASCII letters such as "rb" or "wb" come
  // through whole.
  const std::wstring wide_mode(mode,
                               mode + std::char_traits<char>::length(mode));
  clear_runtime_error();
  file = _wfopen((folder.path / name).c_str(), wide_mode.c_str());
  return file ? std::error_code() : runtime_error();
}

std::error_code SystemFileSystem::create_temporary(const Folder& folder,
                                                   Temporary& temporary) {
  temporary = Temporary{};
  for (int i = 0; i < TEMPORARY_NAME_TRIES; ++i) {
    const fs::path name = fresh_temporary_name();
    const std::error_code error =
        create_new(folder.path / name, temporary.file);
    if (!error) {
      temporary.name = name;
      return {};
    }
    // Any failure other than a name collision ends the tries at once.
    if (error != std::errc::file_exists) return error;
  }
  return windows_error(ERROR_FILE_EXISTS);
}

// A replaced file on Windows takes the folder's inherited permissions.
std::error_code SystemFileSystem::set_owner(std::FILE*, int64_t, int64_t) {
  return {};
}

std::error_code SystemFileSystem::read_attributes(
    std::FILE*, std::vector<Attribute>& attributes) {
  // Cleared so that nothing from an earlier file is carried over; no attributes are read on
  // Windows.
  attributes.clear();
  return {};
}

void SystemFileSystem::apply_attributes(std::FILE*,
                                        const std::vector<Attribute>&,
                                        std::vector<NotKept>&) {}

std::error_code SystemFileSystem::set_mode(std::FILE*, uint32_t) { return {}; }

std::error_code SystemFileSystem::write(std::FILE* file, const uint8_t* data,
                                        size_t size) {
  clear_runtime_error();
  // A short count from fwrite means failure.
  if (std::fwrite(data, 1, size, file) == size) return {};
  return runtime_error();
}

std::error_code SystemFileSystem::flush(std::FILE* file) {
  clear_runtime_error();
  return std::fflush(file) == 0 ? std::error_code() : runtime_error();
}

std::error_code SystemFileSystem::sync(std::FILE* file) {
  const HANDLE handle = handle_of(file);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::make_error_code(std::errc::bad_file_descriptor);
  }
  // Syncs only what the system holds; anything still in the stream's own buffer needs flush()
  // first.
  return FlushFileBuffers(handle) ? std::error_code() : last_error();
}

std::error_code SystemFileSystem::close(std::FILE* file) {
  clear_runtime_error();
  // fclose releases the descriptor and its handle even when it reports an error.
  return std::fclose(file) == 0 ? std::error_code() : runtime_error();
}

// Temporaries are always named here.
std::error_code SystemFileSystem::link(const Folder&, Temporary&,
                                       const fs::path&) {
  return windows_error(ERROR_NOT_SUPPORTED);
}

std::error_code SystemFileSystem::rename(const Folder& folder,
                                         const fs::path& from,
                                         const fs::path& to,
                                         bool write_through) {
  // Replaces any file at `to`. With write-through, the call returns only once the move is on the
  // device, which open_folder relies on when it sets can_sync.
  DWORD flags = MOVEFILE_REPLACE_EXISTING;
  if (write_through) flags |= MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW((folder.path / from).c_str(), (folder.path / to).c_str(),
                  flags)) {
    return {};
  }
  return last_error();
}

std::error_code SystemFileSystem::rename_no_replace(const Folder& folder,
                                                    const fs::path& from,
                                                    const fs::path& to) {
  // Flags 0: the move fails with ERROR_ALREADY_EXISTS if `to` exists. That error maps to
  // file_exists, which take_name reports so another name can be tried.
  if (MoveFileExW((folder.path / from).c_str(), (folder.path / to).c_str(),
                  0)) {
    return {};
  }
  return last_error();
}

// The write-through rename already covers the folder's entry.
std::error_code SystemFileSystem::sync_folder(const Folder&) { return {}; }

std::error_code SystemFileSystem::remove(const Folder& folder,
                                         const fs::path& name) {
  // Fails with ERROR_FILE_NOT_FOUND, mapped to no_such_file_or_directory, if nothing has the name.
  if (DeleteFileW((folder.path / name).c_str())) return {};
  return last_error();
}

}  // namespace driver

// The file calls on POSIX systems, where a file name's bytes are the
// system's own. The output's calls are made relative to its folder's
// descriptor.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <sys/xattr.h>
#define RTETRK_HAVE_XATTR 1
#endif

#include "driver/platform.h"

namespace driver {

namespace fs = std::filesystem;

namespace {

constexpr int TEMPORARY_NAME_TRIES = 100;

std::error_code last_error() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

void fill_info(const struct stat& st, FileInfo& info) {
  if (S_ISREG(st.st_mode)) {
    info.type = FileInfo::Type::regular;
  } else if (S_ISDIR(st.st_mode)) {
    info.type = FileInfo::Type::directory;
  } else if (S_ISLNK(st.st_mode)) {
    info.type = FileInfo::Type::link;
  } else {
    info.type = FileInfo::Type::other;
  }
  info.identity = {static_cast<uint64_t>(st.st_dev),
                   static_cast<uint64_t>(st.st_ino)};
  info.owner = static_cast<uint32_t>(st.st_uid);
  info.group = static_cast<uint32_t>(st.st_gid);
  info.mode = static_cast<uint32_t>(st.st_mode & 07777);
}

// The flags of open() for a byte-only stdio mode.
int open_flags(const char* mode) {
  const std::string m(mode);
  const bool plus = m.find('+') != std::string::npos;
  switch (m.empty() ? 'r' : m[0]) {
    case 'w':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return plus ? O_RDWR : O_RDONLY;
  }
}

// A stdio stream on `descriptor`, which it then owns; null, with the
// descriptor closed, if none could be made.
std::FILE* stream_of(int descriptor, const char* mode) {
  std::FILE* file = fdopen(descriptor, mode);
  if (!file) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return file;
}

// Closes `descriptor` after a failed call, keeping that call's errno;
// returns -1.
int close_keeping_errno(int descriptor) {
  const int error = errno;
  ::close(descriptor);
  errno = error;
  return -1;
}

std::string proc_fd_path(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

#ifdef RTETRK_HAVE_XATTR
// The names in a list as flistxattr() gives it.
std::vector<std::string> attribute_names(int descriptor) {
  std::vector<std::string> names;
  for (int tries = 0; tries < 4; ++tries) {
    ssize_t size = flistxattr(descriptor, nullptr, 0);
    if (size <= 0) return names;
    std::string list(static_cast<size_t>(size), '\0');
    size = flistxattr(descriptor, list.data(), list.size());
    if (size < 0) {
      if (errno == ERANGE) continue;  // it grew in between
      return names;
    }
    list.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < list.size();) {
      const size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
  }
  return names;
}

// The value of an attribute; nothing if it has none or can't be read.
std::optional<std::string> attribute_value(int descriptor,
                                           const std::string& name) {
  for (int tries = 0; tries < 4; ++tries) {
    ssize_t size = fgetxattr(descriptor, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    size = fgetxattr(descriptor, name.c_str(), value.data(), value.size());
    if (size < 0) {
      if (errno == ERANGE) continue;
      return std::nullopt;
    }
    value.resize(static_cast<size_t>(size));
    return value;
  }
  return std::nullopt;
}
#endif

}  // namespace

bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool write_standard_output(const char* data, size_t size, int& error) {
  while (size != 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

fs::path path_from_utf8(const std::string& name) { return fs::path(name); }

std::vector<InputName> expand_wildcards(const std::vector<std::string>& names) {
  std::vector<InputName> inputs;
  for (const std::string& name : names) inputs.push_back({name});
  return inputs;
}

std::FILE* open_file(const fs::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

int open_input(const fs::path& path, InputInfo& info) {
  info = InputInfo{};
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int descriptor =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat st;
  if (fstat(descriptor, &st) != 0) return close_keeping_errno(descriptor);
  if (S_ISDIR(st.st_mode)) {
    ::close(descriptor);
    errno = EISDIR;
    return -1;
  }
  // Its reads, though, are to wait for bytes as any file's do.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return close_keeping_errno(descriptor);
  }
  info.identity = {static_cast<uint64_t>(st.st_dev),
                   static_cast<uint64_t>(st.st_ino)};
  if (S_ISREG(st.st_mode)) {
    info.regular_size = static_cast<uint64_t>(st.st_size);
  }
  info.fifo = S_ISFIFO(st.st_mode);
  return descriptor;
}

std::ptrdiff_t read_input(int descriptor, const InputInfo& info,
                          uint8_t* buffer, size_t size) {
  for (;;) {
    // Opened without blocking, a FIFO with no writer yet reads as ended.
    // poll() waits for bytes, or for a writer that came and went: on Linux
    // a FIFO reports no hang-up before a writer has opened it.
    if (info.fifo) {
      pollfd ready = {descriptor, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
    }
    const ssize_t count = ::read(descriptor, buffer, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

void close_input(int descriptor) { ::close(descriptor); }

bool file_info_of(std::FILE* file, FileInfo& info) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0) return false;
  fill_info(st, info);
  return true;
}

uint32_t new_file_mode() {
  // umask() can only be read by setting it; nothing else runs meanwhile.
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~static_cast<uint32_t>(mask);
}

void remove_temporary(int folder, const fs::path::value_type* name) {
  unlinkat(folder, name, 0);
}

bool SystemFileSystem::open_folder(const fs::path& path, Folder& folder) {
  folder.path = path.empty() ? fs::path(".") : path;
  folder.descriptor =
      ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.descriptor != -1) {
    folder.can_sync = true;
    return true;
  }
#ifdef O_PATH
  // A folder that may be written but not read can still hold the output;
  // it can't be opened to be synced.
  if (errno == EACCES) {
    const std::error_code why = last_error();
    folder.descriptor =
        ::open(folder.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder.descriptor != -1) {
      folder.can_sync = false;
      folder.sync_error = why;
      return true;
    }
    errno = why.value();
  }
#endif
  return false;
}

void SystemFileSystem::close_folder(Folder& folder) {
  if (folder.descriptor != -1) ::close(folder.descriptor);
  folder.descriptor = -1;
}

bool SystemFileSystem::file_info(const Folder& folder, const fs::path& name,
                                 FileInfo& info) {
  struct stat st;
  if (fstatat(folder.descriptor, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return false;
    info = FileInfo{};
    return true;
  }
  fill_info(st, info);
  return true;
}

std::FILE* SystemFileSystem::open(const Folder& folder, const fs::path& name,
                                  const char* mode) {
  int descriptor = openat(folder.descriptor, name.c_str(),
                          open_flags(mode) | O_CLOEXEC, 0666);
  if (descriptor == -1) return nullptr;
  return stream_of(descriptor, mode);
}

bool SystemFileSystem::create_temporary(const Folder& folder,
                                        Temporary& temporary) {
  temporary = Temporary{};
#ifdef O_TMPFILE
  int descriptor =
      openat(folder.descriptor, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor != -1) {
    // How it will be named is chosen now: a name through its descriptor
    // where this process may make one (it has the capability that root
    // has), else through /proc where that is mounted, else it can't be
    // named and a named temporary is made instead.
    struct stat st;
    if (geteuid() == 0) {
      temporary.naming = Temporary::Naming::link_empty_path;
    } else if (stat(proc_fd_path(descriptor).c_str(), &st) == 0) {
      temporary.naming = Temporary::Naming::link_proc_fd;
    } else {
      ::close(descriptor);
      descriptor = -1;
    }
    if (descriptor != -1) {
      temporary.file = stream_of(descriptor, "wb");
      return temporary.file != nullptr;
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    // The file system has unnamed files but refused this one.
    return false;
  }
#endif
  temporary.naming = Temporary::Naming::named;
  for (int i = 0; i < TEMPORARY_NAME_TRIES; ++i) {
    const fs::path name = fresh_temporary_name();
    int fd = openat(folder.descriptor, name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd != -1) {
      temporary.file = stream_of(fd, "wb");
      if (!temporary.file) {
        const int error = errno;
        unlinkat(folder.descriptor, name.c_str(), 0);
        errno = error;
        return false;
      }
      temporary.name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool SystemFileSystem::set_owner(Temporary& temporary, int64_t owner,
                                 int64_t group) {
  return fchown(fileno(temporary.file), static_cast<uid_t>(owner),
                static_cast<gid_t>(group)) == 0;
}

void SystemFileSystem::copy_attributes(const Folder& folder,
                                       const fs::path& name,
                                       Temporary& temporary,
                                       std::vector<NotKept>& not_kept) {
#ifdef RTETRK_HAVE_XATTR
  const int to = fileno(temporary.file);
  int from = openat(folder.descriptor, name.c_str(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (from == -1) {
    // Unreadable: its attributes can't be known. Say so only if it may
    // have some.
    if (errno != EACCES) return;
    not_kept.push_back({"extended attributes", last_error()});
    return;
  }
  const std::vector<std::string> wanted = attribute_names(from);
  for (const std::string& attribute : wanted) {
    std::optional<std::string> value = attribute_value(from, attribute);
    if (!value) continue;
    std::optional<std::string> now = attribute_value(to, attribute);
    if (now == value) continue;
    if (fsetxattr(to, attribute.c_str(), value->data(), value->size(), 0) !=
        0) {
      not_kept.push_back({"attribute " + attribute, last_error()});
    }
  }
  // What the new file has of its own (an ACL inherited from its folder, say)
  // and the old one had not, goes.
  for (const std::string& attribute : attribute_names(to)) {
    bool old = false;
    for (const std::string& w : wanted) old = old || w == attribute;
    if (old || fremovexattr(to, attribute.c_str()) == 0) continue;
    // The system's own labels can't be taken away, and need not be.
    if (errno == EPERM || errno == EACCES || errno == ENOTSUP) continue;
    not_kept.push_back({"attribute " + attribute + " (removal)", last_error()});
  }
  ::close(from);
#else
  (void)folder;
  (void)name;
  (void)temporary;
  (void)not_kept;
#endif
}

bool SystemFileSystem::set_mode(Temporary& temporary, uint32_t mode) {
  return fchmod(fileno(temporary.file), static_cast<mode_t>(mode)) == 0;
}

bool SystemFileSystem::sync(std::FILE* file) {
  return fsync(fileno(file)) == 0;
}

bool SystemFileSystem::link(const Folder& folder, Temporary& temporary,
                            const fs::path& name) {
  const int descriptor = fileno(temporary.file);
  bool linked = false;
#ifdef AT_EMPTY_PATH
  if (temporary.naming == Temporary::Naming::link_empty_path) {
    linked = linkat(descriptor, "", folder.descriptor, name.c_str(),
                    AT_EMPTY_PATH) == 0;
    // Without the capability after all: through /proc, if it is there.
    if (!linked && errno != ENOENT && errno != EPERM) return false;
  }
#endif
  if (!linked) {
    linked = linkat(AT_FDCWD, proc_fd_path(descriptor).c_str(),
                    folder.descriptor, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  if (linked) temporary.name = name;
  return linked;
}

bool SystemFileSystem::rename(const Folder& folder, const fs::path& from,
                              const fs::path& to, bool) {
  return renameat(folder.descriptor, from.c_str(), folder.descriptor,
                  to.c_str()) == 0;
}

bool SystemFileSystem::rename_no_replace(const Folder& folder,
                                         const fs::path& from,
                                         const fs::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(folder.descriptor, from.c_str(), folder.descriptor, to.c_str(),
                RENAME_NOREPLACE) == 0) {
    return true;
  }
  // Only a file system without the flag falls back to a link.
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  if (linkat(folder.descriptor, from.c_str(), folder.descriptor, to.c_str(),
             0) != 0) {
    return false;
  }
  unlinkat(folder.descriptor, from.c_str(), 0);
  return true;
}

bool SystemFileSystem::sync_folder(const Folder& folder) {
  if (!folder.can_sync) return true;
  return fsync(folder.descriptor) == 0 || errno == EINVAL;
}

bool SystemFileSystem::remove(const Folder& folder, const fs::path& name) {
  return unlinkat(folder.descriptor, name.c_str(), 0) == 0;
}

}  // namespace driver

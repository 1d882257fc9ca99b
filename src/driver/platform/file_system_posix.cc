// The file system on POSIX systems, where a file name's bytes are the
// system's own. The output's calls are made relative to its folder's
// descriptor. errno is read here and nowhere else: every call says why it
// failed as an error code.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#define RTETRK_HAVE_XATTR 1
#endif

#include "driver/platform/file_system.h"
#include "driver/platform/temporary_cleanup.h"
#include "text/diagnostics.h"

namespace driver {

namespace fs = std::filesystem;

namespace {

constexpr int TEMPORARY_NAME_TRIES = 100;

// How an unnamed temporary will be given its name (Temporary::naming).
enum Naming : int {
  NAMED = 0,        // it has a name from the start
  LINK_EMPTY_PATH,  // linkat() of its descriptor, with AT_EMPTY_PATH
  LINK_PROC_FD,     // linkat() of its path under /proc/self/fd
};

// Why the call just made failed.
std::error_code last_error() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// The result of a call that returns 0 on success.
std::error_code result_of(int status) {
  return status == 0 ? std::error_code() : last_error();
}

int descriptor_of(const Folder& folder) {
  return static_cast<int>(folder.handle);
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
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
  info.identity = identity_of(st);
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

// Closes `descriptor` after a failed call, and says why that call failed.
std::error_code close_after_failure(int descriptor) {
  const std::error_code error = last_error();
  ::close(descriptor);
  return error;
}

// A regular file's FileStamp::change_time; 0 for anything else: a FIFO's
// times change as it is written, and its identity alone is kept.
int64_t change_time_of(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return 0;
  int64_t time = static_cast<int64_t>(st.st_ctime) * 1000000000;
#ifdef __linux__
  time += st.st_ctim.tv_nsec;
#endif
  return time;
}

std::string proc_fd_path(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

#ifdef RTETRK_HAVE_XATTR
// The names in a list as flistxattr() gives it; nothing, with errno set, if
// they could not be read. A file system without attributes has none.
std::optional<std::vector<std::string>> attribute_names(int descriptor) {
  std::vector<std::string> names;
  for (int tries = 0; tries < 4; ++tries) {
    ssize_t size = flistxattr(descriptor, nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return names;
    if (size < 0) return std::nullopt;
    if (size == 0) return names;
    std::string list(static_cast<size_t>(size), '\0');
    size = flistxattr(descriptor, list.data(), list.size());
    if (size < 0) {
      if (errno == ERANGE) continue;  // it grew in between
      return std::nullopt;
    }
    list.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < list.size();) {
      const size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
  }
  errno = ERANGE;
  return std::nullopt;
}

// The value that `get` reads, called as getxattr() is (with no room first,
// to learn the size); nothing, with errno set, if there is none (ENODATA)
// or it can't be read.
template <typename Get>
std::optional<std::string> read_value(const Get& get) {
  for (int tries = 0; tries < 4; ++tries) {
    ssize_t size = get(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    size = get(value.data(), value.size());
    if (size < 0) {
      if (errno == ERANGE) continue;
      return std::nullopt;
    }
    value.resize(static_cast<size_t>(size));
    return value;
  }
  errno = ERANGE;
  return std::nullopt;
}

// The value of an attribute of an open file; as read_value().
std::optional<std::string> attribute_value(int descriptor,
                                           const std::string& name) {
  return read_value([&](char* value, size_t size) {
    return fgetxattr(descriptor, name.c_str(), value, size);
  });
}

// The permission bits that an ACL in the system's extended-attribute form
// grants its owner, its group class (the mask entry, or the owning group's
// where there is none) and others, as a mode; nothing if it is not one.
std::optional<uint32_t> acl_mode_bits(const std::string& acl) {
  constexpr uint32_t ACL_VERSION = 2;
  constexpr uint16_t USER_OBJ = 0x01, GROUP_OBJ = 0x04, MASK = 0x10,
                     OTHER = 0x20;
  constexpr size_t HEADER = 4, ENTRY = 8;
  const auto byte = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(acl[at]));
  };
  if (acl.size() < HEADER || (acl.size() - HEADER) % ENTRY != 0) return {};
  if ((byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24) != ACL_VERSION) {
    return {};
  }
  std::optional<uint32_t> owner, group, mask, other;
  for (size_t at = HEADER; at < acl.size(); at += ENTRY) {
    const uint32_t tag = byte(at) | byte(at + 1) << 8;
    const uint32_t permissions = (byte(at + 2) | byte(at + 3) << 8) & 7;
    if (tag == USER_OBJ) owner = permissions;
    if (tag == GROUP_OBJ) group = permissions;
    if (tag == MASK) mask = permissions;
    if (tag == OTHER) other = permissions;
  }
  if (!owner || !group || !other) return {};
  return *owner << 6 | (mask ? *mask : *group) << 3 | *other;
}
#endif

}  // namespace

uint32_t new_file_mode(const Folder& folder) {
#ifdef RTETRK_HAVE_XATTR
  // A folder with a default ACL gives a new file its entries, masked by the
  // mode it is created with; the umask then plays no part. A folder opened
  // only as a path can't be asked directly.
  constexpr char DEFAULT_ACL[] = "system.posix_acl_default";
  std::optional<std::string> acl =
      attribute_value(descriptor_of(folder), DEFAULT_ACL);
  if (!acl && errno == EBADF) {
    const std::string path = proc_fd_path(descriptor_of(folder));
    acl = read_value([&](char* value, size_t size) {
      return getxattr(path.c_str(), DEFAULT_ACL, value, size);
    });
  }
  if (acl) {
    if (const std::optional<uint32_t> bits = acl_mode_bits(*acl)) {
      return 0666 & *bits;
    }
  }
#else
  (void)folder;
#endif
  // umask() can only be read by setting it; nothing else runs meanwhile.
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~static_cast<uint32_t>(mask);
}

namespace {

// What a symbolic link holds; false with errno set if it can't be read.
bool link_text(const fs::path& link, std::string& text) {
  text.assign(PATH_MAX, '\0');
  for (;;) {
    const ssize_t size = readlink(link.c_str(), text.data(), text.size());
    if (size < 0) return false;
    if (static_cast<size_t>(size) < text.size()) {
      text.resize(static_cast<size_t>(size));
      return true;
    }
    text.resize(text.size() * 2);
  }
}

// A symbolic link's target, joined to the folder of the link when it is
// relative; false with errno set if it can't be read.
bool read_link(const fs::path& link, fs::path& target) {
  std::string text;
  if (!link_text(link, text)) return false;
  const fs::path to(text);
  target = to.is_absolute() ? to : link.parent_path() / to;
  return true;
}

// Follows a chain of links where /proc can't say where the system's own
// walk ends, applying the rule of fs.protected_symlinks: a link in a
// world-writable sticky folder is followed only by its owner or when it
// belongs to the folder's owner.
LinkTarget::Kind follow_links_by_hand(fs::path path, fs::path& target) {
  constexpr int MAX_LINKS_FOLLOWED = 40;
  for (int i = 0; i < MAX_LINKS_FOLLOWED; ++i) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) {
      if (errno != ENOENT || i == 0) return LinkTarget::Kind::failed;
      return LinkTarget::Kind::dangling;
    }
    if (!S_ISLNK(link.st_mode)) {
      target = path;
      return LinkTarget::Kind::found;
    }
    const fs::path parent =
        path.parent_path().empty() ? fs::path(".") : path.parent_path();
    struct stat folder;
    if (stat(parent.c_str(), &folder) != 0) return LinkTarget::Kind::failed;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
        link.st_uid != geteuid() && link.st_uid != folder.st_uid) {
      errno = EACCES;
      return LinkTarget::Kind::failed;
    }
    if (!read_link(path, path)) return LinkTarget::Kind::failed;
  }
  errno = ELOOP;
  return LinkTarget::Kind::failed;
}

}  // namespace

LinkTarget follow_output_link(const fs::path& path) {
  LinkTarget result;
  result.target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return result;
#ifdef O_PATH
  // The system follows the link, and makes its checks, when the file it
  // names is opened; /proc then says where it ended. What /proc says of a
  // file with no path (a pipe) is no path.
  const int descriptor = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (descriptor == -1) {
    result.kind =
        errno == ENOENT ? LinkTarget::Kind::dangling : LinkTarget::Kind::failed;
    result.error = last_error();
    return result;
  }
  std::string resolved;
  if (fstat(descriptor, &st) != 0) {
    result.kind = LinkTarget::Kind::failed;
  } else if (link_text(proc_fd_path(descriptor), resolved) &&
             fs::path(resolved).is_absolute()) {
    result.target = resolved;
  } else {
    result.kind = follow_links_by_hand(path, result.target);
  }
  if (result.kind == LinkTarget::Kind::found) {
    result.identity = identity_of(st);
  } else {
    result.error = last_error();
  }
  ::close(descriptor);
  return result;
#else
  result.kind = follow_links_by_hand(path, result.target);
  if (result.kind != LinkTarget::Kind::found) {
    result.error = last_error();
  } else if (stat(result.target.c_str(), &st) == 0) {
    result.identity = identity_of(st);
  }
  return result;
#endif
}

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// A letter in ASCII in its other case; any other byte as it is.
char ascii_other_case(char c) {
  if (c >= 'A' && c <= 'Z') return ascii_lower(c);
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

bool equal_but_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whether what the system says of two names could be said of one file:
// the same type, size and time of the last change to its contents. Two
// names of one file agree on these whatever inode numbers they are given.
bool could_be_one(const struct stat& a, const struct stat& b) {
  return (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
         a.st_size == b.st_size && a.st_mtime == b.st_mtime
#ifdef __linux__
         && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
#endif
      ;
}

// What a folder's listing says of the names in it.
class Listing {
 public:
  // Reads the listing of `folder`; read() is false where it can't be.
  explicit Listing(const fs::path& folder)
      : folder_(opendir(folder.empty() ? "." : folder.c_str())) {
    if (!folder_) return;
    while (const dirent* entry = readdir(folder_)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names_.push_back(name);
    }
  }
  ~Listing() {
    if (folder_) closedir(folder_);
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  bool read() const { return folder_ != nullptr; }

  // The listed names that `name`, which the folder resolves, may be: itself
  // where it is listed. A name that resolves but is not listed is another
  // spelling, which the file system folds onto the name of a listed entry:
  // it is each entry whose file could be its file (could_be_one()), so
  // that one such entry is surely the one. None if `name` is gone.
  std::vector<std::string> entries_of(const std::string& name) const {
    for (const std::string& listed : names_) {
      if (listed == name) return {name};
    }
    std::vector<std::string> entries;
    const int in = dirfd(folder_);
    struct stat alias, entry;
    if (fstatat(in, name.c_str(), &alias, AT_SYMLINK_NOFOLLOW) != 0) {
      return entries;
    }
    for (const std::string& listed : names_) {
      if (fstatat(in, listed.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
          could_be_one(alias, entry)) {
        entries.push_back(listed);
      }
    }
    return entries;
  }

 private:
  DIR* folder_;
  std::vector<std::string> names_;
};

// Whether the folder that can't be listed surely does not fold the case of
// names, so that `a` and `b`, two spellings in it, are two entries: a third
// spelling of `a`, another letter in ASCII in another case, names nothing
// there. Every file system that ignores case ignores it in ASCII letters.
bool surely_keeps_case(const fs::path& folder, const std::string& a,
                       const std::string& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    std::string other = a;
    other[i] = ascii_other_case(a[i]);
    if (other == a || other == b) continue;
    struct stat st;
    return lstat((folder / other).c_str(), &st) != 0 && errno == ENOENT;
  }
  return false;
}

}  // namespace

bool same_file_by_case(const fs::path& a, const fs::path& b,
                       bool unsure_means_same) {
  // Two names of one file agree on what the system says of it: no folder
  // is read for two files that surely differ.
  struct stat seen_a, seen_b;
  if (stat(a.c_str(), &seen_a) != 0 || stat(b.c_str(), &seen_b) != 0 ||
      !could_be_one(seen_a, seen_b)) {
    return false;
  }
  // Their links and the links of their folders resolved, they name one
  // file if, component by component, they name the same entry of the same
  // folder.
  std::error_code error;
  const fs::path whole_a = fs::canonical(a, error);
  if (error) return false;
  const fs::path whole_b = fs::canonical(b, error);
  if (error) return false;
  std::vector<std::string> parts_a, parts_b;
  for (const fs::path& part : whole_a) parts_a.push_back(part.string());
  for (const fs::path& part : whole_b) parts_b.push_back(part.string());
  if (parts_a.size() != parts_b.size() || parts_a == parts_b) return false;
  fs::path folder;  // the one folder both have reached, spelled as in `a`
  for (size_t i = 0; i < parts_a.size(); ++i) {
    const std::string& name_a = parts_a[i];
    const std::string& name_b = parts_b[i];
    if (name_a != name_b) {
      // Names in ASCII alone are one name only if they differ in the case
      // of letters, whatever the file system folds.
      if (is_ascii(name_a) && is_ascii(name_b) &&
          !equal_but_case(name_a, name_b)) {
        return false;
      }
      const Listing listing(folder);
      if (!listing.read()) {
        if (surely_keeps_case(folder, name_a, name_b)) return false;
        return unsure_means_same;
      }
      const std::vector<std::string> entries_a = listing.entries_of(name_a);
      const std::vector<std::string> entries_b = listing.entries_of(name_b);
      bool shared = false;
      for (const std::string& entry : entries_a) {
        for (const std::string& other : entries_b) {
          shared = shared || entry == other;
        }
      }
      if (!entries_a.empty() && !entries_b.empty() && !shared) return false;
      if (entries_a.size() != 1 || entries_b.size() != 1) {
        return unsure_means_same;
      }
    }
    folder /= name_a;
  }
  return true;
}

bool surely_same_input(const std::optional<FileIdentity>& a_identity,
                       const fs::path& a,
                       const std::optional<FileIdentity>& b_identity,
                       const fs::path& b) {
  if (a_identity && b_identity && *a_identity == *b_identity) return true;
  // Only another spelling of the same path can be the same file by case:
  // the folders are read for no other pair.
  return a != b && equal_but_case(a.native(), b.native()) &&
         same_file_by_case(a, b, false);
}

fs::path name_for_removal(const Folder&, const fs::path& name) { return name; }

void remove_now(intptr_t folder, const fs::path::value_type* name) noexcept {
  unlinkat(static_cast<int>(folder), name, 0);
}

std::error_code SystemFileSystem::open_input(const fs::path& path,
                                             Input& input) {
  input = Input{};
  // Without O_NONBLOCK the open of a FIFO would wait for a writer. A file
  // that another holds a lease on refuses such an open (a FIFO never does):
  // it is opened again, to wait until the lease is broken.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0 && errno == EWOULDBLOCK) {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (descriptor < 0) return last_error();
  struct stat st;
  if (fstat(descriptor, &st) != 0) return close_after_failure(descriptor);
  if (S_ISDIR(st.st_mode)) {
    ::close(descriptor);
    return std::make_error_code(std::errc::is_a_directory);
  }
  // Its reads, though, are to wait for bytes as any file's do.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return close_after_failure(descriptor);
  }
  input.handle = descriptor;
  input.identity = identity_of(st);
  if (S_ISREG(st.st_mode)) {
    input.regular_size = static_cast<uint64_t>(st.st_size);
  }
  input.fifo = S_ISFIFO(st.st_mode);
  input.change_time = change_time_of(st);
  return {};
}

std::error_code SystemFileSystem::stamp_of(const fs::path& path,
                                           FileStamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return last_error();
  stamp.identity = identity_of(st);
  stamp.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  stamp.change_time = change_time_of(st);
  return {};
}

std::error_code SystemFileSystem::read_input(Input& input, uint8_t* buffer,
                                             size_t size, size_t& count) {
  count = 0;
  const int descriptor = static_cast<int>(input.handle);
  for (;;) {
    // Opened without blocking, a FIFO with no writer yet reads as ended.
    // poll() waits for bytes, or for a writer that came and went: on Linux
    // a FIFO reports no hang-up before a writer has opened it.
    if (input.fifo) {
      pollfd ready = {descriptor, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
    }
    const ssize_t read = ::read(descriptor, buffer, size);
    if (read >= 0) {
      count = static_cast<size_t>(read);
      return {};
    }
    if (errno != EINTR) return last_error();
  }
}

void SystemFileSystem::close_input(Input& input) {
  if (input.handle != -1) ::close(static_cast<int>(input.handle));
  input.handle = -1;
}

std::error_code SystemFileSystem::open_folder(const fs::path& path,
                                              Folder& folder) {
  folder.path = path.empty() ? fs::path(".") : path;
  int descriptor =
      ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor != -1) {
    folder.handle = descriptor;
    folder.can_sync = true;
#ifdef FS_IOC_GETFLAGS
    // A file system without these flags (FAT through FUSE) refuses the
    // call; its folders have none.
    int flags = 0;
    folder.append_only = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#endif
    return {};
  }
  std::error_code error = last_error();
#ifdef O_PATH
  // A folder that may be written but not read can still hold the output;
  // it can't be opened to be synced.
  if (error == std::errc::permission_denied) {
    descriptor = ::open(folder.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor != -1) {
      folder.handle = descriptor;
      folder.can_sync = false;
      folder.sync_error = error;
      return {};
    }
  }
#endif
  folder.path.clear();
  return error;
}

void SystemFileSystem::close_folder(Folder& folder) {
  if (folder.handle != -1) ::close(descriptor_of(folder));
  folder = Folder{};
}

std::error_code SystemFileSystem::file_info(const Folder& folder,
                                            const fs::path& name,
                                            FileInfo& info) {
  info = FileInfo{};
  struct stat st;
  if (fstatat(descriptor_of(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) !=
      0) {
    return errno == ENOENT ? std::error_code() : last_error();
  }
  fill_info(st, info);
  return {};
}

std::error_code SystemFileSystem::file_info(std::FILE* file, FileInfo& info) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0) return last_error();
  fill_info(st, info);
  return {};
}

std::error_code SystemFileSystem::open(const Folder& folder,
                                       const fs::path& name, const char* mode,
                                       std::FILE*& file) {
  file = nullptr;
  const int descriptor = openat(descriptor_of(folder), name.c_str(),
                                open_flags(mode) | O_CLOEXEC, 0666);
  if (descriptor == -1) return last_error();
  file = stream_of(descriptor, mode);
  return file ? std::error_code() : last_error();
}

std::error_code SystemFileSystem::create_temporary(const Folder& folder,
                                                   Temporary& temporary) {
  temporary = Temporary{};
  const int in = descriptor_of(folder);
#ifdef O_TMPFILE
  int descriptor = unnamed_temporaries
                       ? openat(in, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                       : -1;
  if (descriptor != -1) {
    // How it will be named is chosen now: a name through its descriptor
    // where this process may make one (it has the capability that root
    // has), else through /proc where that is mounted, else it can't be
    // named and a named temporary is made instead.
    struct stat st;
    if (geteuid() == 0) {
      temporary.naming = LINK_EMPTY_PATH;
    } else if (stat(proc_fd_path(descriptor).c_str(), &st) == 0) {
      temporary.naming = LINK_PROC_FD;
    } else {
      ::close(descriptor);
      descriptor = -1;
    }
    if (descriptor != -1) {
      temporary.file = stream_of(descriptor, "wb");
      return temporary.file ? std::error_code() : last_error();
    }
  } else if (unnamed_temporaries && errno != EOPNOTSUPP && errno != EISDIR &&
             errno != EINVAL) {
    // The file system has unnamed files but refused this one.
    return last_error();
  }
#endif
  temporary.naming = NAMED;
  for (int i = 0; i < TEMPORARY_NAME_TRIES; ++i) {
    const fs::path name = fresh_temporary_name();
    const int descriptor =
        openat(in, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor != -1) {
      temporary.file = stream_of(descriptor, "wb");
      if (!temporary.file) {
        const std::error_code error = last_error();
        unlinkat(in, name.c_str(), 0);
        return error;
      }
      temporary.name = name;
      return {};
    }
    if (errno != EEXIST) return last_error();
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code SystemFileSystem::set_owner(std::FILE* file, int64_t owner,
                                            int64_t group) {
  return result_of(fchown(fileno(file), static_cast<uid_t>(owner),
                          static_cast<gid_t>(group)));
}

std::error_code SystemFileSystem::read_attributes(
    std::FILE* file, std::vector<Attribute>& attributes) {
  attributes.clear();
#ifdef RTETRK_HAVE_XATTR
  const int descriptor = fileno(file);
  const std::optional<std::vector<std::string>> names =
      attribute_names(descriptor);
  if (!names) return last_error();
  for (const std::string& name : *names) {
    std::optional<std::string> value = attribute_value(descriptor, name);
    if (!value) {
      if (errno == ENODATA) continue;  // gone in between
      return last_error();
    }
    attributes.push_back({name, std::move(*value)});
  }
#else
  (void)file;
#endif
  return {};
}

void SystemFileSystem::apply_attributes(
    std::FILE* file, const std::vector<Attribute>& attributes,
    std::vector<NotKept>& not_kept) {
#ifdef RTETRK_HAVE_XATTR
  const int to = fileno(file);
  for (const Attribute& attribute : attributes) {
    std::optional<std::string> now = attribute_value(to, attribute.name);
    if (now == attribute.value) continue;
    if (fsetxattr(to, attribute.name.c_str(), attribute.value.data(),
                  attribute.value.size(), 0) != 0) {
      not_kept.push_back({text::attribute_item(attribute.name), last_error()});
    }
  }
  // What the new file has of its own (an ACL inherited from its folder, say)
  // and the old one had not, goes; a list that can't be read may hold such
  // an attribute, kept against the old file's, which is said.
  const std::optional<std::vector<std::string>> own = attribute_names(to);
  if (!own) {
    not_kept.push_back({text::other_attributes_item(), last_error()});
    return;
  }
  for (const std::string& name : *own) {
    bool old = false;
    for (const Attribute& a : attributes) old = old || a.name == name;
    if (old || fremovexattr(to, name.c_str()) == 0) continue;
    // The system's own labels can't be taken away, and need not be.
    if (errno == EPERM || errno == EACCES || errno == ENOTSUP) continue;
    not_kept.push_back({text::attribute_removal_item(name), last_error()});
  }
#else
  (void)file;
  (void)attributes;
  (void)not_kept;
#endif
}

std::error_code SystemFileSystem::set_mode(std::FILE* file, uint32_t mode) {
  return result_of(fchmod(fileno(file), static_cast<mode_t>(mode)));
}

std::error_code SystemFileSystem::write(std::FILE* file, const uint8_t* data,
                                        size_t size) {
  errno = 0;
  if (std::fwrite(data, 1, size, file) == size) return {};
  return last_error();
}

std::error_code SystemFileSystem::flush(std::FILE* file) {
  errno = 0;
  return std::fflush(file) == 0 ? std::error_code() : last_error();
}

std::error_code SystemFileSystem::sync(std::FILE* file) {
  return result_of(fsync(fileno(file)));
}

std::error_code SystemFileSystem::close(std::FILE* file) {
  errno = 0;
  return std::fclose(file) == 0 ? std::error_code() : last_error();
}

std::error_code SystemFileSystem::link(const Folder& folder,
                                       Temporary& temporary,
                                       const fs::path& name) {
  const int descriptor = fileno(temporary.file);
  const int in = descriptor_of(folder);
  bool linked = false;
#ifdef AT_EMPTY_PATH
  if (temporary.naming == LINK_EMPTY_PATH) {
    linked = linkat(descriptor, "", in, name.c_str(), AT_EMPTY_PATH) == 0;
    // Without the capability after all: through /proc, if it is there.
    if (!linked && errno != ENOENT && errno != EPERM) return last_error();
  }
#endif
  if (!linked) {
    linked = linkat(AT_FDCWD, proc_fd_path(descriptor).c_str(), in,
                    name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  if (!linked) return last_error();
  temporary.name = name;
  return {};
}

std::error_code SystemFileSystem::rename(const Folder& folder,
                                         const fs::path& from,
                                         const fs::path& to, bool) {
  return result_of(renameat(descriptor_of(folder), from.c_str(),
                            descriptor_of(folder), to.c_str()));
}

std::error_code SystemFileSystem::rename_no_replace(const Folder& folder,
                                                    const fs::path& from,
                                                    const fs::path& to) {
  const int in = descriptor_of(folder);
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(in, from.c_str(), in, to.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  // Only a file system without the flag falls back to a link.
  if (errno != EINVAL && errno != ENOSYS) return last_error();
#endif
  if (linkat(in, from.c_str(), in, to.c_str(), 0) == 0) {
    if (unlinkat(in, from.c_str(), 0) == 0) return {};
    // The hidden name can't go: the link is undone, so that the output
    // fails as a whole, and its temporary is removed as a failed output's
    // is, rather than left as a hidden second name of a file that seems
    // done. (Where that removal fails too, the run has said that it
    // failed.)
    const std::error_code error = last_error();
    unlinkat(in, to.c_str(), 0);
    return error;
  }
  // Without links (FAT and exFAT through FUSE): the name is claimed by an
  // exclusive create, and the file at once renamed over the claim.
  if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) {
    return last_error();
  }
  const int claim =
      openat(in, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (claim == -1) return last_error();
  struct stat claimed;
  const bool known = fstat(claim, &claimed) == 0;
  ::close(claim);
  if (renameat(in, from.c_str(), in, to.c_str()) == 0) return {};
  // The claim goes, unless something else has taken its name meanwhile.
  const std::error_code error = last_error();
  struct stat now;
  if (known && fstatat(in, to.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      identity_of(now) == identity_of(claimed)) {
    unlinkat(in, to.c_str(), 0);
  }
  return error;
}

std::error_code SystemFileSystem::sync_folder(const Folder& folder) {
  if (!folder.can_sync) return {};
  if (fsync(descriptor_of(folder)) == 0 || errno == EINVAL) return {};
  return last_error();
}

std::error_code SystemFileSystem::remove(const Folder& folder,
                                         const fs::path& name) {
  return result_of(unlinkat(descriptor_of(folder), name.c_str(), 0));
}

}  // namespace driver

#include "driver/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>
#include <system_error>

#include "driver/text/diagnostics.h"

namespace driver {

namespace fs = std::filesystem;

namespace {

// Signals that end the process while a named temporary exists. Their
// handler removes the temporary, then lets the signal end the process as it
// would have. On Windows, Ctrl-C and Ctrl-Break arrive as SIGINT and
// SIGBREAK.
constexpr int CLEANUP_SIGNALS[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGBREAK
    SIGBREAK,
#endif
};
using SignalHandler = void (*)(int);
using NativeChar = fs::path::value_type;
SignalHandler previous_handlers[std::size(CLEANUP_SIGNALS)];
std::atomic<int> folder_to_clean{-1};
std::atomic<const NativeChar*> temporary_to_remove{nullptr};

extern "C" void remove_temporary_and_reraise(int signal) {
  if (const NativeChar* name = temporary_to_remove.exchange(nullptr)) {
    remove_temporary(folder_to_clean.load(), name);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void arm_cleanup(int folder, const NativeChar* name) {
  folder_to_clean = folder;
  temporary_to_remove = name;
  for (size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
    previous_handlers[i] =
        std::signal(CLEANUP_SIGNALS[i], remove_temporary_and_reraise);
    // A signal that the caller chose to ignore stays ignored.
    if (previous_handlers[i] == SIG_IGN)
      std::signal(CLEANUP_SIGNALS[i], SIG_IGN);
  }
}

void disarm_cleanup() {
  if (!temporary_to_remove.exchange(nullptr)) return;
  for (size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
    if (previous_handlers[i] != SIG_ERR) {
      std::signal(CLEANUP_SIGNALS[i], previous_handlers[i]);
    }
  }
}

// Unbuffered: the ByteWriter hands over whole buffers, which go straight to
// the system.
std::FILE* unbuffered(std::FILE* file) {
  if (file) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

}  // namespace

OutputFile::OutputFile(FileSystem& file_system) : file_system_(file_system) {}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const fs::path& path,
                      const std::optional<FileIdentity>& input) {
  fs::path target;
  std::optional<FileIdentity> linked;
  errno = 0;
  switch (follow_output_link(path, target, linked)) {
    case LinkTarget::found:
      break;
    case LinkTarget::dangling:
      error_ = std::make_error_code(std::errc::no_such_file_or_directory);
      failure_ = dangling_link_reason();
      return false;
    case LinkTarget::failed:
      return fail_with_errno();
  }
  name_ = target.filename();
  if (name_.empty() || name_ == "." || name_ == "..") {
    error_ = std::make_error_code(std::errc::is_a_directory);
    return false;
  }
  if (!open_folder(target.parent_path())) return false;
  FileInfo info;
  errno = 0;
  if (!file_system_.file_info(folder_, name_, info)) return fail_with_errno();
  // The file that the link led to must still be the one there.
  if (linked &&
      (info.type == FileInfo::Type::none || !(info.identity == *linked))) {
    error_ = std::make_error_code(std::errc::resource_unavailable_try_again);
    failure_ = link_changed_reason();
    return false;
  }
  switch (info.type) {
    case FileInfo::Type::directory:
      error_ = std::make_error_code(std::errc::is_a_directory);
      return false;
    case FileInfo::Type::link:
      // Still a link after following: it was changed in between.
      error_ = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return false;
    case FileInfo::Type::other:
      // Written directly, it would be written while it is read; a FIFO's
      // writer would be the tool itself.
      if (input && *input == info.identity) {
        error_ = std::make_error_code(std::errc::invalid_argument);
        failure_ = input_not_regular_reason();
        return false;
      }
      errno = 0;
      temporary_.file = unbuffered(file_system_.open(folder_, name_, "wb"));
      if (!temporary_.file) return fail_with_errno();
      mode_ = Mode::direct;
      return true;
    case FileInfo::Type::regular: {
      // An existing output must be writable, as if it were opened for
      // writing; "r+b" checks that without changing it. What it has beyond
      // its contents is read now, before any input is: where that can't
      // be, it is not replaced.
      errno = 0;
      std::FILE* probe = file_system_.open(folder_, name_, "r+b");
      if (!probe) return fail_with_errno();
      errno = 0;
      const bool read = file_system_.read_attributes(probe, attributes_);
      if (!read) fail_with_errno();
      file_system_.close(probe);
      if (!read) {
        failure_ = attributes_unreadable_reason(error_);
        return false;
      }
      replaces_ = true;
      replaced_ = info.identity;
      break;
    }
    case FileInfo::Type::none:
      break;
  }

  if (!create_temporary()) return false;
  if (replaces_) final_mode_ = info.mode;
  if (replaces_ && !keep_owner(info)) {
    discard();
    return false;
  }
  return true;
}

bool OutputFile::keep_owner(const FileInfo& old) {
  FileInfo now;
  if (!file_info_of(temporary_.file, now)) return true;  // nothing to keep
  if (now.owner != old.owner) {
    errno = 0;
    if (!file_system_.set_owner(temporary_, old.owner, -1)) {
      fail_with_errno();
      failure_ = owner_not_kept_reason(old.owner, error_);
      return false;
    }
  }
  if (now.group != old.group) {
    errno = 0;
    if (!file_system_.set_owner(temporary_, -1, old.group)) {
      not_kept_.push_back(
          {group_item(old.group), std::error_code(errno != 0 ? errno : EPERM,
                                                  std::generic_category())});
    }
  }
  return true;
}

bool OutputFile::open_folder(const fs::path& path) {
  errno = 0;
  if (!file_system_.open_folder(path, folder_)) return fail_with_errno();
  // Nothing could take the output's name there, and a temporary named
  // there could never be removed.
  if (folder_.append_only) {
    error_ = std::make_error_code(std::errc::operation_not_permitted);
    failure_ = append_only_folder_reason();
    return false;
  }
  return true;
}

void OutputFile::remove_on_signal(bool named) {
  if (!named) {
    disarm_cleanup();
    return;
  }
  signal_name_ = folder_.descriptor >= 0 ? temporary_.name
                                         : folder_.path / temporary_.name;
  arm_cleanup(folder_.descriptor, signal_name_.c_str());
}

bool OutputFile::fail_with_errno() {
  error_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  return false;
}

std::string OutputFile::failure() const {
  return failure_.empty() ? error_.message() : failure_;
}

std::vector<std::string> OutputFile::warnings() const {
  std::vector<std::string> lines;
  for (const NotKept& item : not_kept_) {
    lines.push_back(not_kept_warning(item.what, item.why));
  }
  if (synced_folder_ && !folder_.can_sync) {
    lines.push_back(folder_not_opened_warning(folder_.sync_error));
  } else if (folder_sync_error_) {
    lines.push_back(folder_not_synced_warning(folder_sync_error_));
  }
  return lines;
}

bool OutputFile::write(const uint8_t* data, size_t size) {
  errno = 0;
  if (temporary_.file && file_system_.write(temporary_.file, data, size)) {
    return true;
  }
  return fail_with_errno();
}

bool OutputFile::commit() {
  if (!temporary_.file) return false;
  std::FILE* const file = temporary_.file;
  if (mode_ == Mode::direct) {
    errno = 0;
    bool written = file_system_.flush(file) || fail_with_errno();
    errno = 0;
    if (!file_system_.close(file) && written) written = fail_with_errno();
    temporary_.file = nullptr;
    discard();
    return written;
  }

  // A temporary that is to replace a file is on the device before it takes
  // the file's place; a failed sync is not retried.
  const bool durable = replaces_;
  if (!finish_contents(file)) return false;
  errno = 0;
  if (durable && !file_system_.sync(file)) return fail_with_errno();
  if (!close_if_named()) return false;
  if (temporary_.file) {
    // No system call can put an unnamed file in place of another: it is
    // given a name, and that name moved onto the output's at once, with
    // nothing between the two (a process killed there leaves the named
    // temporary behind). A signal that ends the process removes it.
    signal_name_ = fresh_temporary_name();
    arm_cleanup(folder_.descriptor, signal_name_.c_str());
    errno = 0;
    if (!file_system_.link(folder_, temporary_, signal_name_)) {
      fail_with_errno();
      disarm_cleanup();
      return false;
    }
  }
  errno = 0;
  if (!file_system_.rename(folder_, temporary_.name, name_, durable)) {
    return fail_with_errno();
  }
  disarm_cleanup();
  temporary_.name.clear();
  mode_ = Mode::closed;
  if (temporary_.file) {
    // Unbuffered and flushed: the bytes are in the file, and its name in
    // the folder. Unnamed files are made on local file systems alone, whose
    // close reports nothing that the writes did not.
    file_system_.close(temporary_.file);
    temporary_.file = nullptr;
  }
  // The new name as well: the folder's entry is on the device. The output
  // has its new contents whatever this says: a failure is a warning.
  synced_folder_ = durable;
  errno = 0;
  if (durable && !file_system_.sync_folder(folder_)) {
    folder_sync_error_ =
        std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  }
  file_system_.close_folder(folder_);
  return true;
}

bool OutputFile::close_if_named() {
  // A named temporary is closed before it is moved, as some systems can't
  // move an open file; an unnamed one stays open until it has its name.
  if (temporary_.name.empty()) return true;
  errno = 0;
  const bool closed = file_system_.close(temporary_.file);
  temporary_.file = nullptr;
  return closed || fail_with_errno();
}

bool OutputFile::finish_contents(std::FILE* file) {
  errno = 0;
  if (!file_system_.flush(file)) return fail_with_errno();
  // The permissions last: a write may take away set-user-ID and
  // set-group-ID bits. A file system whose files all have the permissions
  // it was mounted with (FAT, exFAT) may refuse them: a new output then has
  // what any new file there has, which is no loss worth a warning; a
  // replaced file's are.
  FileInfo now;
  if (final_mode_ != 0 && file_info_of(file, now) && now.mode != final_mode_) {
    errno = 0;
    if (!file_system_.set_mode(temporary_, final_mode_) && replaces_) {
      not_kept_.push_back(
          {mode_item(final_mode_), std::error_code(errno != 0 ? errno : EPERM,
                                                   std::generic_category())});
    }
  }
  // The attributes after the mode and the contents, which may take some of
  // them away (security.capability goes with a write).
  if (replaces_) {
    file_system_.apply_attributes(temporary_, attributes_, not_kept_);
  }
  return true;
}

bool OutputFile::create_temporary() {
  errno = 0;
  if (!file_system_.create_temporary(folder_, temporary_)) {
    return fail_with_errno();
  }
  unbuffered(temporary_.file);
  mode_ = Mode::temporary;
  remove_on_signal(!temporary_.name.empty());
  final_mode_ = new_file_mode(folder_);
  return true;
}

bool OutputFile::open_new(const fs::path& folder) {
  return open_folder(folder) && create_temporary();
}

bool OutputFile::commit_new(const std::function<fs::path(uint32_t)>& name_for,
                            uint32_t& number) {
  if (mode_ != Mode::temporary || !temporary_.file) return false;
  std::FILE* const file = temporary_.file;
  if (!finish_contents(file)) return false;
  const bool unnamed = temporary_.name.empty();
  if (!close_if_named()) return false;
  for (uint32_t n = 1; n != 0; ++n) {
    const fs::path name = name_for(n);
    errno = 0;
    // Neither call replaces a file: each fails with EEXIST instead.
    const bool named = unnamed ? file_system_.link(folder_, temporary_, name)
                               : file_system_.rename_no_replace(
                                     folder_, temporary_.name, name);
    if (named) {
      number = n;
      disarm_cleanup();
      temporary_.name.clear();
      // Unbuffered and flushed: the bytes are in the file already.
      if (temporary_.file) file_system_.close(temporary_.file);
      temporary_.file = nullptr;
      discard();
      return true;
    }
    if (errno != EEXIST) return fail_with_errno();
  }
  error_ = std::make_error_code(std::errc::file_exists);
  return false;
}

void OutputFile::discard() {
  if (temporary_.file) {
    file_system_.close(temporary_.file);
    temporary_.file = nullptr;
  }
  if (!temporary_.name.empty()) {
    file_system_.remove(folder_, temporary_.name);
    temporary_.name.clear();
  }
  disarm_cleanup();
  if (folder_.descriptor != -1 || !folder_.path.empty()) {
    file_system_.close_folder(folder_);
    folder_ = Folder{};
  }
  mode_ = Mode::closed;
}

}  // namespace driver

#include "driver/output_file.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "driver/batch_names.h"
#include "driver/platform/file_names.h"
#include "text/diagnostics.h"

namespace driver {

namespace fs = std::filesystem;

OutputFile::OutputFile(FileSystem& files) : files_(files) {}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(std::error_code error, std::string failure) {
  error_ = error ? error : std::make_error_code(std::errc::io_error);
  failure_ = std::move(failure);
  return false;
}

bool OutputFile::open(const OutputPolicy& policy,
                      const std::optional<FileIdentity>& input,
                      const fs::path& input_path) {
  policy_ = policy;
  input_ = input;
  input_path_ = input_path;
  if (const auto* replace = std::get_if<Replace>(&policy)) {
    name_ = replace->path;
    return open_replace(*replace);
  }
  const NewIn& new_in = std::get<NewIn>(policy);
  name_ = batch_output_name(new_in, 1);
  return open_folder(path_from_utf8(new_in.folder)) && create_temporary();
}

std::string OutputFile::open_failure_name() const {
  if (const auto* new_in = std::get_if<NewIn>(&policy_)) {
    return new_in->folder.empty() ? "." : new_in->folder;
  }
  return name_;
}

bool OutputFile::open_replace(const Replace& replace) {
  const LinkTarget link = follow_output_link(path_from_utf8(replace.path));
  switch (link.kind) {
    case LinkTarget::Kind::found:
      break;
    case LinkTarget::Kind::dangling:
      return fail(std::make_error_code(std::errc::no_such_file_or_directory),
                  text::dangling_link_reason());
    case LinkTarget::Kind::failed:
      return fail(link.error);
  }
  file_name_ = link.target.filename();
  if (file_name_.empty() || file_name_ == "." || file_name_ == "..") {
    return fail(std::make_error_code(std::errc::is_a_directory));
  }
  if (!open_folder(link.target.parent_path())) return false;
  FileInfo info;
  if (std::error_code error = files_.file_info(folder_, file_name_, info)) {
    return fail(error);
  }
  // The file that the link led to must still be the one there.
  if (link.identity && (info.type == FileInfo::Type::none ||
                        !(info.identity == *link.identity))) {
    return fail(std::make_error_code(std::errc::resource_unavailable_try_again),
                text::link_changed_reason());
  }
  switch (info.type) {
    case FileInfo::Type::directory:
      return fail(std::make_error_code(std::errc::is_a_directory));
    case FileInfo::Type::link:
      // Still a link after following: it was changed in between.
      return fail(
          std::make_error_code(std::errc::too_many_symbolic_link_levels));
    case FileInfo::Type::other:
      // Written directly, it would be written while it is read; a FIFO's
      // writer would be the tool itself.
      if (input_ && *input_ == info.identity) {
        return fail(std::make_error_code(std::errc::invalid_argument),
                    text::input_not_regular_reason());
      }
      // Opened for writing, a FIFO would wait for a reader.
      if (files_only_) {
        not_a_file_ = true;
        return fail(std::make_error_code(std::errc::invalid_argument));
      }
      if (std::error_code error =
              files_.open(folder_, file_name_, "wb", direct_)) {
        return fail(error);
      }
      std::setvbuf(direct_, nullptr, _IONBF, 0);
      return true;
    case FileInfo::Type::regular: {
      // An existing output must be writable, as if it were opened for
      // writing; "r+b" checks that without changing it. What it has beyond
      // its contents is read now, before any input is: where that can't
      // be, it is not replaced.
      std::FILE* probe = nullptr;
      if (std::error_code error =
              files_.open(folder_, file_name_, "r+b", probe)) {
        return fail(error);
      }
      const std::error_code unread = files_.read_attributes(probe, attributes_);
      // A name that gave no identity (on Windows, a file that could not be
      // opened to ask) is asked through the open file: the file replaced
      // is always known, so that it can be told from the input.
      std::error_code unknown;
      if (!info.identity) {
        FileInfo opened;
        unknown = files_.file_info(probe, opened);
        info.identity = opened.identity;
      }
      files_.close(probe);
      if (unread)
        return fail(unread, text::attributes_unreadable_reason(unread));
      if (!info.identity) return fail(unknown);
      replaced_ = info.identity;
      replaced_path_ = folder_.path / file_name_;
      break;
    }
    case FileInfo::Type::none:
      break;
  }

  if (!create_temporary()) return false;
  if (replaced_) {
    final_mode_ = info.mode;
    if (!keep_owner(info)) {
      discard();
      return false;
    }
  }
  return true;
}

bool OutputFile::keep_owner(const FileInfo& old) {
  FileInfo now;
  if (std::error_code error = files_.file_info(temporary_->stream(), now)) {
    // Without it the owner can't be known to be kept.
    return fail(error);
  }
  if (now.owner != old.owner) {
    if (std::error_code error =
            files_.set_owner(temporary_->stream(), old.owner, -1)) {
      return fail(error, text::owner_not_kept_reason(old.owner, error));
    }
  }
  if (now.group != old.group) {
    if (std::error_code error =
            files_.set_owner(temporary_->stream(), -1, old.group)) {
      not_kept_.push_back({text::group_item(old.group), error});
    }
  }
  return true;
}

bool OutputFile::open_folder(const fs::path& path) {
  if (std::error_code error = files_.open_folder(path, folder_)) {
    return fail(error);
  }
  // Nothing could take the output's name there, and a temporary named
  // there could never be removed.
  // A batch's failure names the folder itself.
  if (folder_.append_only) {
    return fail(std::make_error_code(std::errc::operation_not_permitted),
                std::holds_alternative<NewIn>(policy_)
                    ? text::append_only_reason()
                    : text::append_only_folder_reason());
  }
  return true;
}

bool OutputFile::create_temporary() {
  temporary_ = std::make_unique<TemporaryFile>(files_, folder_);
  if (std::error_code error = temporary_->create()) {
    temporary_.reset();
    return fail(error);
  }
  final_mode_ = new_file_mode(folder_);
  return true;
}

std::string OutputFile::failure() const {
  return failure_.empty() ? error_.message() : failure_;
}

std::vector<std::string> OutputFile::warnings() const {
  std::vector<std::string> lines;
  for (const NotKept& item : not_kept_) {
    lines.push_back(text::not_kept_warning(item.what, item.why));
  }
  if (folder_not_opened_) {
    lines.push_back(text::folder_not_opened_warning(*folder_not_opened_));
  } else if (folder_sync_error_) {
    lines.push_back(text::folder_not_synced_warning(folder_sync_error_));
  }
  return lines;
}

bool OutputFile::write(const uint8_t* data, size_t size) {
  std::FILE* const file = direct_      ? direct_
                          : temporary_ ? temporary_->stream()
                                       : nullptr;
  if (!file) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  if (std::error_code error = files_.write(file, data, size))
    return fail(error);
  return true;
}

bool OutputFile::replaces_input() const {
  if (!input_ || !replaced_) return false;
  return *input_ == *replaced_ ||
         same_file_by_case(input_path_, replaced_path_);
}

OutputFile::Commit OutputFile::commit(uint64_t after_end) {
  if (after_end != 0 && replaces_input()) {
    discard();
    return Commit::left_alone;
  }
  bool committed = false;
  if (direct_) {
    std::error_code error = files_.flush(direct_);
    const std::error_code closed = files_.close(direct_);
    direct_ = nullptr;
    if (!error) error = closed;
    committed = !error || fail(error);
  } else if (temporary_ && temporary_->stream()) {
    committed = std::holds_alternative<Replace>(policy_) ? commit_replace()
                                                         : commit_new();
  }
  if (!committed) {
    if (!error_) fail({});
    discard();
    return Commit::failed;
  }
  temporary_.reset();
  discard();
  return Commit::done;
}

bool OutputFile::commit_replace() {
  // A temporary that is to replace a file is on the device before it takes
  // the file's place; a failed sync is not retried.
  const bool durable = replaced_.has_value();
  std::FILE* const file = temporary_->stream();
  if (!finish_contents(file)) return false;
  if (durable) {
    if (std::error_code error = files_.sync(file)) return fail(error);
  }
  if (std::error_code error = temporary_->replace(file_name_, durable)) {
    return fail(error);
  }
  // The new name as well: the folder's entry is on the device. The output
  // has its new contents whatever this says: a failure is a warning.
  if (durable && !folder_.can_sync) folder_not_opened_ = folder_.sync_error;
  if (durable) folder_sync_error_ = files_.sync_folder(folder_);
  return true;
}

bool OutputFile::commit_new() {
  const NewIn& new_in = std::get<NewIn>(policy_);
  if (!finish_contents(temporary_->stream())) return false;
  for (uint32_t number = 1; number != 0; ++number) {
    const std::error_code error =
        temporary_->take_name(path_from_utf8(batch_file_name(new_in, number)));
    if (!error) {
      name_ = batch_output_name(new_in, number);
      return true;
    }
    if (error != std::errc::file_exists) return fail(error);
  }
  return fail(std::make_error_code(std::errc::file_exists));
}

bool OutputFile::finish_contents(std::FILE* file) {
  if (std::error_code error = files_.flush(file)) return fail(error);
  // The permissions last: a write may take away set-user-ID and
  // set-group-ID bits. A file system whose files all have the permissions
  // it was mounted with (FAT, exFAT) may refuse them: a new output then has
  // what any new file there has, which is no loss worth a warning; a
  // replaced file's are.
  // Where the file can't say its mode, it is set all the same.
  FileInfo now;
  if (final_mode_ != 0 &&
      (files_.file_info(file, now) || now.mode != final_mode_)) {
    const std::error_code error = files_.set_mode(file, final_mode_);
    if (error && replaced_) {
      not_kept_.push_back({text::mode_item(final_mode_), error});
    }
  }
  // The attributes after the mode and the contents, which may take some of
  // them away (security.capability goes with a write).
  if (replaced_) files_.apply_attributes(file, attributes_, not_kept_);
  return true;
}

void OutputFile::discard() {
  if (direct_) {
    files_.close(direct_);
    direct_ = nullptr;
  }
  temporary_.reset();
  if (folder_.is_open()) files_.close_folder(folder_);
}

}  // namespace driver

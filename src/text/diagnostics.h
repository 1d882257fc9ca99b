// Every sentence that the tool prints on standard error: the lines that say
// what a fixed message on standard output can't, in the form
// "rtetrk: <what>: <why>", and the reasons and warnings that go after the
// colon. Unlike the messages, these may be reworded.

#ifndef RTETRK_TEXT_DIAGNOSTICS_H_
#define RTETRK_TEXT_DIAGNOSTICS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "convert/result.h"

namespace text {

// After every usage error, where to read more.
constexpr char TRY_HELP_MESSAGE[] =
    "Try 'rtetrk --help' for more information.\n";

// "rtetrk: <what>: <why>\n", with `what`, a file's name, made safe to print
// by printable_name().
std::string diagnostic(std::string_view what, std::string_view why);

// What names standard output in a diagnostic, when writing to it failed.
constexpr char STANDARD_OUTPUT[] = "standard output";

// The reasons for a failure.

// A file name pattern that matches no file.
std::string no_match_reason();

// Why a stream could not be used, for the failures that come from reading
// it: not_gdb, truncated_or_corrupt, track_too_long and read_error. `error`
// is the system's reason for a read error. Memory that ran out has no more
// to say than its message: empty for out_of_memory.
std::string failure_reason(convert::Status status,
                           const convert::Failure& failure,
                           std::error_code error);

// Writing, finishing or moving the output failed with `error`.
std::string write_error_reason(std::error_code error);

// "N bytes after the end record": what follows the 'V' record, which is
// never read. Every line about it, on either stream, begins so.
std::string bytes_after_end(uint64_t count);

// The input, converted in place, would lose the `count` bytes after its
// end record.
std::string data_after_end_reason(uint64_t count);

// Why an existing output can't be replaced, or can't be written at all.
std::string dangling_link_reason();
std::string link_changed_reason();
std::string input_not_regular_reason();
std::string attributes_unreadable_reason(std::error_code error);
std::string owner_not_kept_reason(uint32_t owner, std::error_code error);
// An output's folder that is append-only or immutable; append_only_reason()
// where the folder itself is named (a batch's).
std::string append_only_folder_reason();
std::string append_only_reason();
// A picture (--draw) whose name is the input's, which it would replace.
std::string picture_is_input_reason();
// A picture whose name leads to the output just written (a link).
std::string picture_is_output_reason();

// A name with a '.' only in its folder part, used as it is, where the
// file `meant`, the name with ".gdb" added, exists: the line after an
// input's failure to open.
std::string dot_in_folder_hint(std::string_view meant);

// The warnings of a run that succeeded.

// `count` routes were left out of a picture (--draw) that was full: it
// holds at most `panels` routes and `megabytes` MiB.
std::string routes_not_drawn_warning(uint64_t count, uint64_t panels,
                                     uint64_t megabytes);

// An output that is not a file (a device, a FIFO) gets no picture beside
// it.
std::string no_picture_for_special_output_warning();

// A picture whose name is taken by something that is not a file (a FIFO, a
// device) is not written there.
std::string picture_not_a_file_warning();

// An output named with a '.' only in its folder part was written under that
// name, without ".gdb".
std::string written_without_gdb_warning();

// The input's `count` bytes after its end record, not copied to another
// file's name.
std::string bytes_not_copied_warning(uint64_t count);

// What a replacement could not keep of the replaced file, and why: `what`
// is one of the items below.
std::string not_kept_warning(std::string_view what, std::error_code why);
std::string group_item(uint32_t group);
std::string mode_item(uint32_t mode);  // in octal: "mode 0640"
std::string attribute_item(std::string_view name);
std::string attribute_removal_item(std::string_view name);

// That the replaced file had no attributes but those it kept, where the
// list of the new file's own could not be read to remove the others.
std::string other_attributes_item();

// The folder of a replaced file could not be opened to be synced, or its
// sync failed after the move.
std::string folder_not_opened_warning(std::error_code error);
std::string folder_not_synced_warning(std::error_code error);

}  // namespace text

#endif  // RTETRK_TEXT_DIAGNOSTICS_H_

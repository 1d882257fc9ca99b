// Diagnostics: the lines on standard error that say what a fixed message on
// standard output can't, in the form "rtetrk: <what>: <why>".

#ifndef RTETRK_DRIVER_DIAGNOSTICS_H_
#define RTETRK_DRIVER_DIAGNOSTICS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "convert/result.h"

namespace driver {

constexpr char TRY_HELP_MESSAGE[] =
    "Try 'rtetrk --help' for more information.\n";

// "rtetrk: <what>: <why>\n", with `what`, a file's name, made safe to print
// by printable_name().
std::string diagnostic(std::string_view what, std::string_view why);

// A file name or an argument made safe to print on one line: every byte of
// a control character (C0, DEL, and the two bytes of a C1 control's UTF-8)
// and every byte that is not valid UTF-8 as \xNN, everything else (the '\'
// of a Windows path among it) as it is. Every name or argument that the
// tool prints goes through here.
std::string printable_name(std::string_view name);

// Bytes of no stated encoding, made safe to print: as printable_name()
// shows them, but with '"' and '\' escaped with '\'.
std::string printable(std::string_view bytes);

// How many bytes at the start of `bytes` hold whole UTF-8 sequences: a
// sequence that the end cuts short is left out, whole.
size_t whole_utf8_prefix(std::string_view bytes);

// A record's type letter as listed: the letter, or \xNN for a byte that is
// not an ASCII letter.
std::string type_letter(uint8_t type);

// Why a stream could not be used, for the failures that come from reading
// it: not_gdb, truncated_or_corrupt, track_too_long and read_error. `error`
// is the system's reason for a read error.
std::string failure_reason(convert::Status status,
                           const convert::Failure& failure,
                           std::error_code error);

// The line for route `name`, whose track in `output` was cut at `capacity`
// positions with `dropped` link points dropped.
std::string cut_route_line(std::string_view output, std::string_view name,
                           uint64_t dropped, uint32_t capacity);

// Why an output could not be written: the system's reason.
std::string write_error_reason(std::error_code error);

// The input has `after_end` bytes after its end record: a conversion in
// place would lose them, so it was left alone; converted to another name,
// they were not copied.
std::string data_after_end_in_place_reason(uint64_t after_end);
std::string data_after_end_not_copied_warning(uint64_t after_end);

// Why an output was not opened or written, and what a replacement could
// not keep.
std::string dangling_link_reason();
std::string changed_link_reason();
std::string special_file_in_place_reason();
std::string attributes_unread_reason(std::error_code error);
std::string owner_not_kept_reason(uint32_t owner, std::error_code error);
std::string append_only_folder_reason();
std::string not_kept_warning(std::string_view what, std::error_code why);
// The folder of a replaced file could not be synced: `after_move`, its sync
// failed; else it could not be opened to be synced.
std::string folder_not_synced_warning(std::error_code why, bool after_move);

}  // namespace driver

#endif  // RTETRK_DRIVER_DIAGNOSTICS_H_

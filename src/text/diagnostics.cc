/*
 * Builds the sentences printed on standard error. diagnostic() frames a file's name and a reason
 * as one "rtetrk: <what>: <why>" line, and the other functions build the reasons, warnings and
 * item names that go after its colon. Counts are written through number() and count_of(), so they
 * read as plain decimal with a noun that agrees. Names given as `what` or `meant` pass through
 * printable_name() before they are shown. failure_reason() picks one sentence from the
 * conversion's Status and Failure, walking from the preamble to the record header to the read
 * status.
 */
#include "text/diagnostics.h"

#include <cstdio>

#include "text/count.h"
#include "text/utf8.h"

namespace text {

std::string diagnostic(std::string_view what, std::string_view why) {
  return "rtetrk: " + printable_name(what) + ": " + std::string(why) + "\n";
}

std::string no_match_reason() { return "no file matches"; }

std::string failure_reason(convert::Status status,
                           const convert::Failure& failure,
                           std::error_code error) {
  using convert::Status;
  // An out-of-memory failure gets an empty reason, because its message alone reports it.
  if (status == Status::out_of_memory) return {};
  if (status == Status::read_error) return "read error: " + error.message();
  // The preamble status says how the file failed to be GDB, and failure.version holds the letter
  // that was read when the version is unknown.
  if (status == Status::not_gdb) {
    switch (failure.preamble) {
      case gdb::PreambleStatus::not_magic:
        return "not a GDB file: it does not begin with \"MsRcf\"";
      case gdb::PreambleStatus::unknown_version:
        // The version byte is wrapped in a one-character string so that printable() can make an
        // odd byte safe to show.
        return "not a GDB file of a known version: version letter '" +
               printable(std::string(1, static_cast<char>(failure.version))) +
               "' (supported: 'k', 'l', 'm')";
      // Any other preamble status is read as a file that stopped inside its preamble, and
      // failure.at gives the byte where it stopped.
      default:
        return "not a GDB file: it ends inside its preamble at byte " +
               number(failure.at);
    }
  }
  // Past the preamble, each reason names the record by its number and offset, as in "record 3 at
  // offset 120".
  const std::string record = "record " + number(failure.record) +
                             " at offset " + number(failure.record_offset);
  if (!failure.header_read) {
    // If the header that was not read would have begun exactly at the record's offset, the file
    // ended cleanly between records, without its 'V' record. The record - 1 records before it were
    // whole, so a failure on record 4 at its own offset gives "the file ends after 3 records".
    if (failure.at == failure.record_offset) {
      return "the file ends after " + count_of(failure.record - 1, "record") +
             ", before its end record ('V')";
    }
    return "the file ends inside the header of " + record;
  }
  // Once the header is read, its type letter and declared length are added, as in "record 3 at
  // offset 120 (type X, 40 bytes)".
  const std::string framed = record + " (type " +
                             type_letter(failure.header.type) + ", " +
                             count_of(failure.header.length, "byte") + ")";
  // A track too long to frame is reported ahead of whatever the read status says.
  if (status == Status::track_too_long) {
    return framed + ": the route's track would be too long for a record";
  }
  // past_limit means the route's contents reached beyond the length its header declared.
  if (failure.read == io::ReadStatus::past_limit) {
    return framed + ": the route's contents run past its length of " +
           count_of(failure.header.length, "byte");
  }
  // Otherwise the stream ran out before the record's declared length was read.
  return framed + ": the file ends inside this record, at byte " +
         number(failure.at);
}

std::string write_error_reason(std::error_code error) {
  return "write error: " + error.message();
}

std::string bytes_after_end(uint64_t count) {
  return count_of(count, "byte") + " after the end record";
}

std::string data_after_end_reason(uint64_t count) {
  return bytes_after_end(count) +
         " would be lost by a conversion in place; it was left alone: "
         "convert it to another name";
}

std::string dangling_link_reason() {
  return "it is a symbolic link to a file that does not exist, and is not "
         "written through";
}

std::string link_changed_reason() {
  return "the symbolic link changed while it was followed";
}

std::string input_not_regular_reason() {
  return "it is the input, and only a regular file can be converted in "
         "place; it was left alone";
}

std::string attributes_unreadable_reason(std::error_code error) {
  return "its extended attributes could not be read (" + error.message() +
         "); it was left alone";
}

std::string owner_not_kept_reason(uint32_t owner, std::error_code error) {
  return "it belongs to user " + number(owner) +
         ", which a replacement made here can't be given (" + error.message() +
         "); it was left alone";
}

namespace {

// Both append-only reasons end with this text, so the folder form and the file form stay worded
// alike.
constexpr char APPEND_ONLY[] =
    "append-only or immutable, so no file in it can be replaced or renamed";

}  // namespace

std::string append_only_folder_reason() {
  return std::string("its folder is ") + APPEND_ONLY;
}

std::string append_only_reason() { return std::string("it is ") + APPEND_ONLY; }

namespace {

// Why a name with a '.' only in its folder part gets no ".gdb".
constexpr char DOT_IN_FOLDER[] =
    "a name with a '.' anywhere, here in its folder, is used as it is";

}  // namespace

std::string dot_in_folder_hint(std::string_view meant) {
  return std::string(DOT_IN_FOLDER) + "; did you mean " +
         printable_name(meant) + "?";
}

std::string written_without_gdb_warning() {
  return std::string("written as named, without \".gdb\": ") + DOT_IN_FOLDER;
}

std::string picture_is_input_reason() {
  return "it is the input: the picture would replace it";
}

std::string picture_is_output_reason() {
  return "it is the output: the picture would replace it";
}

std::string routes_not_drawn_warning(uint64_t count, uint64_t panels,
                                     uint64_t megabytes) {
  return count_of(count, "route") + " not drawn: a picture holds at most " +
         count_of(panels, "route") + " and " + number(megabytes) + " MiB";
}

std::string no_picture_for_special_output_warning() {
  return "not a file: no picture drawn beside it";
}

std::string picture_not_a_file_warning() {
  return "not a file: no picture written to it";
}

std::string bytes_not_copied_warning(uint64_t count) {
  return bytes_after_end(count) + " not copied";
}

std::string not_kept_warning(std::string_view what, std::error_code why) {
  // An extended attribute's name is bytes of any kind.
  return printable_name(what) +
         " of the replaced file not kept: " + why.message();
}

std::string group_item(uint32_t group) { return "group " + number(group); }

std::string mode_item(uint32_t mode) {
  // Eight bytes hold up to seven octal digits and the null. %04o pads to four digits, so 0640
  // gives "mode 0640" and 04755 gives "mode 4755".
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
  return std::string("mode ") + octal;
}

// The name is joined raw; not_kept_warning() makes the whole item printable.
std::string attribute_item(std::string_view name) {
  return "attribute " + std::string(name);
}

std::string attribute_removal_item(std::string_view name) {
  return attribute_item(name) + " (removal)";
}

std::string other_attributes_item() { return "absence of other attributes"; }

// The first warning covers a folder that could not be opened for the sync; the one below covers a
// sync that failed after the move.
std::string folder_not_opened_warning(std::error_code error) {
  return "the folder could not be opened to be synced, so the new file may "
         "not survive a crash of the system: " +
         error.message();
}

std::string folder_not_synced_warning(std::error_code error) {
  return "the new file is in place, but the folder could not be synced, so "
         "it may not survive a crash of the system: " +
         error.message();
}

}  // namespace text

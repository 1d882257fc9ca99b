#include "driver/diagnostics.h"

namespace driver {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

void append_hex(std::string& text, uint8_t byte) {
  text += "\\x";
  text += HEX[byte >> 4];
  text += HEX[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
// Overlong forms, surrogates and values past U+10FFFF are not valid.
size_t utf8_sequence(std::string_view bytes) {
  auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  uint8_t lead = at(0);
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

// The length of the sequence at the start of `bytes` that is shown as it
// is, or 0: valid UTF-8 of a character that is not a C1 control (U+0080 to
// U+009F, some of which a terminal obeys as ESC sequences: U+009B begins a
// command as ESC [ does). A C1 control's two bytes are each shown as \xNN.
size_t shown_sequence(std::string_view bytes) {
  const size_t length = utf8_sequence(bytes);
  if (length == 2 && static_cast<uint8_t>(bytes[0]) == 0xC2 &&
      static_cast<uint8_t>(bytes[1]) < 0xA0) {
    return 0;
  }
  return length;
}

// Printable ASCII and the UTF-8 of other characters that are not controls
// as they are, and every other byte as \xNN; with `quotes`, '"' and '\'
// escaped with '\' as well.
std::string escaped(std::string_view bytes, bool quotes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (quotes && (byte == '"' || byte == '\\')) {
      text += '\\';
      text += static_cast<char>(byte);
      ++i;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
      ++i;
    } else if (size_t length = shown_sequence(bytes.substr(i))) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      append_hex(text, byte);
      ++i;
    }
  }
  return text;
}

// "1 record", "2 records": `things` is the plural.
std::string count_of(uint64_t count, std::string_view things) {
  if (count == 1) things.remove_suffix(1);
  return std::to_string(count) + " " + std::string(things);
}

}  // namespace

std::string diagnostic(std::string_view what, std::string_view why) {
  return "rtetrk: " + printable_name(what) + ": " + std::string(why) + "\n";
}

std::string printable_name(std::string_view name) {
  return escaped(name, false);
}

std::string printable(std::string_view bytes) { return escaped(bytes, true); }

size_t whole_utf8_prefix(std::string_view bytes) {
  const size_t end = bytes.size();
  for (size_t back = 1; back <= 3 && back <= end; ++back) {
    auto byte = static_cast<uint8_t>(bytes[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    // Only a byte that can begin a sequence waits for the rest of one.
    size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                    : byte >= 0xE0 && byte <= 0xEF ? 3
                    : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                   : 1;
    return length > back ? end - back : end;
  }
  return end;
}

std::string type_letter(uint8_t type) {
  if ((type >= 'A' && type <= 'Z') || (type >= 'a' && type <= 'z')) {
    return std::string(1, static_cast<char>(type));
  }
  std::string text;
  append_hex(text, type);
  return text;
}

std::string failure_reason(convert::Status status,
                           const convert::Failure& failure,
                           std::error_code error) {
  using convert::Status;
  if (status == Status::read_error) return "read error: " + error.message();
  if (status == Status::not_gdb) {
    switch (failure.preamble) {
      case gdb::PreambleStatus::not_magic:
        return "not a GDB file: it does not begin with \"MsRcf\"";
      case gdb::PreambleStatus::unknown_version:
        return "not a GDB file of a known version: version letter '" +
               printable(std::string(1, static_cast<char>(failure.version))) +
               "' (supported: 'k', 'l', 'm')";
      default:
        return "not a GDB file: it ends inside its preamble at byte " +
               std::to_string(failure.at);
    }
  }
  const std::string record = "record " + std::to_string(failure.record) +
                             " at offset " +
                             std::to_string(failure.record_offset);
  if (!failure.header_read) {
    if (failure.at == failure.record_offset) {
      return "the file ends after " + count_of(failure.record - 1, "records") +
             ", before its end record ('V')";
    }
    return "the file ends inside the header of " + record;
  }
  const std::string framed = record + " (type " +
                             type_letter(failure.header.type) + ", " +
                             count_of(failure.header.length, "bytes") + ")";
  if (status == Status::track_too_long) {
    return framed + ": the route's track would be too long for a record";
  }
  if (failure.read == io::ReadStatus::past_limit) {
    return framed + ": the route's contents run past its length of " +
           count_of(failure.header.length, "bytes");
  }
  return framed + ": the file ends inside this record, at byte " +
         std::to_string(failure.at);
}

std::string cut_route_line(std::string_view output, std::string_view name,
                           uint64_t dropped, uint32_t capacity) {
  return diagnostic(output, "route \"" + printable(name) + "\" cut to " +
                                count_of(capacity, "positions") + ": " +
                                count_of(dropped, "link points") +
                                " dropped; --split or --simplify keep them");
}

std::string write_error_reason(std::error_code error) {
  return "write error: " + error.message();
}

std::string data_after_end_in_place_reason(uint64_t after_end) {
  return std::to_string(after_end) +
         " bytes after its end record ('V') would be lost by a conversion in "
         "place; it was left alone: convert it to another name";
}

std::string data_after_end_not_copied_warning(uint64_t after_end) {
  return std::to_string(after_end) + (after_end == 1 ? " byte" : " bytes") +
         " after its end record ('V') not copied";
}

std::string dangling_link_reason() {
  return "it is a symbolic link to a file that does not exist, and is not "
         "written through";
}

std::string changed_link_reason() {
  return "the symbolic link changed while it was followed";
}

std::string special_file_in_place_reason() {
  return "it is the input, and only a regular file can be converted in "
         "place; it was left alone";
}

std::string attributes_unread_reason(std::error_code error) {
  return "its extended attributes could not be read (" + error.message() +
         "); it was left alone";
}

std::string owner_not_kept_reason(uint32_t owner, std::error_code error) {
  return "it belongs to user " + std::to_string(owner) +
         ", which a replacement made here can't be given (" + error.message() +
         "); it was left alone";
}

std::string append_only_folder_reason() {
  return "its folder is append-only or immutable, so no file in it can be "
         "replaced or renamed";
}

std::string not_kept_warning(std::string_view what, std::error_code why) {
  // An extended attribute's name is bytes of any kind.
  return printable_name(what) +
         " of the replaced file not kept: " + why.message();
}

std::string folder_not_synced_warning(std::error_code why, bool after_move) {
  if (!after_move) {
    return "the folder could not be opened to be synced, so the new file may "
           "not survive a crash of the system: " +
           why.message();
  }
  return "the new file is in place, but the folder could not be synced, so "
         "it may not survive a crash of the system: " +
         why.message();
}

}  // namespace driver

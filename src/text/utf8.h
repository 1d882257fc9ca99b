// UTF-8 for a person's eyes: bytes made safe to print on a terminal, cut at
// a whole character, and measured in the columns that a terminal gives them.

#ifndef RTETRK_TEXT_UTF8_H_
#define RTETRK_TEXT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// A file name or an argument made safe to print on one line: every byte of
// a control character (C0, DEL, and the bytes of the UTF-8 of a C1
// control, of the line and paragraph separators U+2028 and U+2029, and of
// the bidirectional embeddings, overrides and isolates U+202A to U+202E
// and U+2066 to U+2069) and every byte that is not valid UTF-8 as \xNN,
// everything else (the '\' of a Windows path among it) as it is. Every
// name or argument that the tool prints goes through here.
std::string printable_name(std::string_view name);

// Bytes of no stated encoding, made safe to print: as printable_name()
// shows them, but with '"' and '\' escaped with '\'.
std::string printable(std::string_view bytes);

// A record's type letter as listed: the letter, or \xNN for a byte that is
// not an ASCII letter.
std::string type_letter(uint8_t type);

// How many bytes at the start of `bytes` hold whole UTF-8 sequences: a
// sequence that the end cuts short is left out, whole.
size_t whole_utf8_prefix(std::string_view bytes);

// How many bytes at the start of `text`, as printable() made it, take no
// more than `columns` columns on a terminal (as display_columns() counts
// them), cut before a whole character or a whole escape (\xNN, \" or \\),
// never inside one.
size_t fitting_prefix(std::string_view text, size_t columns);

// The columns that `text`, as printable() or printable_name() made it,
// takes on a terminal: two for each East Asian wide or fullwidth character
// (CJK, Hangul syllables, fullwidth forms, most emoji), none for a
// combining mark, a zero-width character or a variation selector, one for
// every other character and for each byte that is not valid UTF-8.
size_t display_columns(std::string_view text);

}  // namespace text

#endif  // RTETRK_TEXT_UTF8_H_

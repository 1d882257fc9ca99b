#include "text/utf8.h"

#include <algorithm>
#include <iterator>

namespace text {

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

// The code point of the valid sequence of `length` bytes at `bytes`.
char32_t code_point(std::string_view bytes, size_t length) {
  auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  char32_t point = length == 2   ? at(0) & 0x1F
                   : length == 3 ? at(0) & 0x0F
                                 : at(0) & 0x07;
  for (size_t i = 1; i < length; ++i) point = point << 6 | (at(i) & 0x3F);
  return point;
}

// Whether a character, valid UTF-8 though it is, is a control that would
// change how its line shows, so that its bytes are shown as \xNN: a C1
// control (U+0080 to U+009F, some of which a terminal obeys as ESC
// sequences: U+009B begins a command as ESC [ does); the line and
// paragraph separators (U+2028, U+2029), which break the line; or a
// bidirectional embedding, override or isolate (U+202A to U+202E, U+2066 to
// U+2069), which reorders what follows it on the line: a name could read
// as another, and the columns after it move.
bool escaped_control(char32_t point) {
  return (point >= 0x80 && point <= 0x9F) ||
         (point >= 0x2028 && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

// The length of the sequence at the start of `bytes` that is shown as it
// is, or 0: valid UTF-8 of a character that is not an escaped_control().
size_t shown_sequence(std::string_view bytes) {
  const size_t length = utf8_sequence(bytes);
  if (length != 0 && escaped_control(code_point(bytes, length))) return 0;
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

struct Range {
  char32_t first, last;
};

// Characters that take no column of their own: combining marks (of the
// Latin, Greek, Cyrillic, Hebrew, Arabic, Indic, Thai, Lao, Tibetan,
// Myanmar, Khmer and Mongolian scripts, and the general and symbol
// blocks), Hangul's conjoining vowels and finals, zero-width spaces and
// joiners, direction marks, variation selectors and tags.
constexpr Range ZERO_WIDTH[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},
    {0x05BF, 0x05BF},   {0x05C1, 0x05C2},   {0x05C4, 0x05C5},
    {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F},
    {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0711, 0x0711},
    {0x0730, 0x074A},   {0x07A6, 0x07B0},   {0x07EB, 0x07F3},
    {0x0816, 0x0819},   {0x081B, 0x0823},   {0x0825, 0x0827},
    {0x0829, 0x082D},   {0x0859, 0x085B},   {0x0898, 0x089F},
    {0x08CA, 0x08E1},   {0x08E3, 0x0902},   {0x093A, 0x093A},
    {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D},
    {0x0951, 0x0957},   {0x0962, 0x0963},   {0x0981, 0x0981},
    {0x09BC, 0x09BC},   {0x09C1, 0x09C4},   {0x09CD, 0x09CD},
    {0x09E2, 0x09E3},   {0x0A01, 0x0A02},   {0x0A3C, 0x0A3C},
    {0x0A41, 0x0A42},   {0x0A47, 0x0A48},   {0x0A4B, 0x0A4D},
    {0x0A70, 0x0A71},   {0x0A81, 0x0A82},   {0x0ABC, 0x0ABC},
    {0x0AC1, 0x0AC5},   {0x0AC7, 0x0AC8},   {0x0ACD, 0x0ACD},
    {0x0B01, 0x0B01},   {0x0B3C, 0x0B3C},   {0x0B3F, 0x0B3F},
    {0x0B41, 0x0B44},   {0x0B4D, 0x0B4D},   {0x0BC0, 0x0BC0},
    {0x0BCD, 0x0BCD},   {0x0C3E, 0x0C40},   {0x0C46, 0x0C48},
    {0x0C4A, 0x0C4D},   {0x0CBC, 0x0CBC},   {0x0CCC, 0x0CCD},
    {0x0D41, 0x0D44},   {0x0D4D, 0x0D4D},   {0x0DCA, 0x0DCA},
    {0x0DD2, 0x0DD4},   {0x0DD6, 0x0DD6},   {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x0EB1, 0x0EB1},
    {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECE},   {0x0F18, 0x0F19},
    {0x0F35, 0x0F35},   {0x0F37, 0x0F37},   {0x0F39, 0x0F39},
    {0x0F71, 0x0F7E},   {0x0F80, 0x0F84},   {0x0F86, 0x0F87},
    {0x0F8D, 0x0FBC},   {0x102D, 0x1030},   {0x1032, 0x1037},
    {0x1039, 0x103A},   {0x1160, 0x11FF},   {0x135D, 0x135F},
    {0x17B4, 0x17B5},   {0x17B7, 0x17BD},   {0x17C6, 0x17C6},
    {0x17C9, 0x17D3},   {0x17DD, 0x17DD},   {0x180B, 0x180F},
    {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064},   {0x20D0, 0x20F0},
    {0x2CEF, 0x2CF1},   {0x2DE0, 0x2DFF},   {0x302A, 0x302D},
    {0x3099, 0x309A},   {0xA66F, 0xA672},   {0xA674, 0xA67D},
    {0xA69E, 0xA69F},   {0xA8E0, 0xA8F1},   {0xFB1E, 0xFB1E},
    {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},
    {0x1D167, 0x1D169}, {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B},
    {0x1D1AA, 0x1D1AD}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    {0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters: Hangul's initial consonants,
// the CJK blocks with their punctuation and symbols, kana, Hangul
// syllables, Yi, fullwidth forms, Tangut, Nushu, and the emoji shown as
// pictures by default.
constexpr Range WIDE[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},
    {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},
    {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},
    {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x18CFF}, {0x18D00, 0x18D08},
    {0x1AFF0, 0x1AFFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248},
    {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0},
    {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7},
    {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool in(const Range (&ranges)[N], char32_t point) {
  const Range* after =
      std::upper_bound(std::begin(ranges), std::end(ranges), point,
                       [](char32_t p, const Range& r) { return p < r.first; });
  return after != std::begin(ranges) && point <= (after - 1)->last;
}

size_t columns_of(char32_t point) {
  if (in(ZERO_WIDTH, point)) return 0;
  return in(WIDE, point) ? 2 : 1;
}

// The length of the character or the escape that begins `text`, as
// printable() made it: every '\' there begins an escape.
size_t unit_length(std::string_view text) {
  size_t length = 1;
  if (text[0] == '\\') {
    length = text.size() > 1 && text[1] == 'x' ? 4 : 2;
  } else if (size_t sequence = utf8_sequence(text)) {
    length = sequence;
  }
  return std::min(length, text.size());
}

}  // namespace

std::string printable_name(std::string_view name) {
  return escaped(name, false);
}

std::string printable(std::string_view bytes) { return escaped(bytes, true); }

std::string type_letter(uint8_t type) {
  if ((type >= 'A' && type <= 'Z') || (type >= 'a' && type <= 'z')) {
    return std::string(1, static_cast<char>(type));
  }
  std::string text;
  append_hex(text, type);
  return text;
}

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

size_t fitting_prefix(std::string_view text, size_t columns) {
  size_t used = 0;
  size_t end = 0;
  while (end < text.size()) {
    const size_t length = unit_length(text.substr(end));
    const size_t width = display_columns(text.substr(end, length));
    if (width > columns - used) break;
    used += width;
    end += length;
  }
  return end;
}

size_t display_columns(std::string_view text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence(text.substr(i));
    if (length == 0) {
      ++columns;  // ASCII, or a byte that begins no character
      ++i;
      continue;
    }
    columns += columns_of(code_point(text.substr(i), length));
    i += length;
  }
  return columns;
}

}  // namespace text

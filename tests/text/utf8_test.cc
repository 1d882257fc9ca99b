// The UTF-8 helpers: cutting at a whole character and counting the columns
// that a terminal gives a name. Escaping is checked in report_test.cc,
// along with the lines that show it.

#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(Utf8, WholePrefixLeavesOutASequenceCutShort) {
  struct Case {
    std::string bytes;
    size_t whole;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3\xA9", 3},          // é whole
      {"a\xC3", 1},              // é cut after its first byte
      {"a\xE6\x97", 1},          // 日 cut after two of three
      {"a\xE6\x97\xA5", 4},      // 日 whole
      {"a\xF0\x9F\x9A", 1},      // 🚲 cut after three of four
      {"a\xF0\x9F\x9A\xB2", 5},  // 🚲 whole
      {"a\x80", 2},              // a lone continuation byte stays
      {"a\xFE", 2},              // a byte that begins nothing stays
      {"\x80\x80\x80\x80", 4},   // continuation bytes only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whole_utf8_prefix(c.bytes), c.whole) << printable(c.bytes);
  }
}

TEST(Utf8, DisplayColumnsCountWideAsTwoAndCombiningAsNone) {
  struct Case {
    std::string text;
    size_t columns;
  };
  const Case cases[] = {
      {"", 0},
      {"Trip", 4},
      {"\\xC2\\x9B", 8},                // as printable() shows a C1 control
      {"\xC3\xA9t\xC3\xA9", 3},         // été, precomposed
      {"e\xCC\x81t", 2},                // e + combining acute, t
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // 日本
      {"\xED\x95\x9C", 2},              // 한, a Hangul syllable
      {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", 2},  // 한 as conjoining jamo
      {"\xE3\x82\xAB\xE3\x82\x99", 2},  // カ + combining voiced mark
      {"\xEF\xBC\xA1", 2},              // fullwidth A
      {"\xEF\xBD\xB1", 1},              // halfwidth katakana A
      {"\xE3\x80\x80", 2},              // ideographic space
      {"\xF0\x9F\x9A\xB2", 2},          // 🚲
      {"\xE2\x82\xAC", 1},              // €
      {"a\xE2\x80\x8B"
       "b",
       2},                              // zero-width space
      {"\xE2\x9C\x88\xEF\xB8\x8F", 1},  // ✈ + variation selector
      {"\xF0\xA0\x80\x80", 2},          // U+20000, CJK extension B
      {"\xC3", 1},                      // a cut sequence: one per byte
      {"\xE6\x97", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_columns(c.text), c.columns) << printable(c.text);
  }
}

// Printable text is cut before a whole character or a whole escape.
TEST(Utf8, FittingPrefixCutsAtAWholeCharacterOrEscape) {
  struct Case {
    std::string text;  // as printable() makes it
    size_t columns;
    size_t bytes;
  };
  const Case cases[] = {
      {"", 5, 0},
      {"Trip", 4, 4},
      {"Trip", 3, 3},
      {"abc", 0, 0},
      {"ab\\x1B", 5, 2},  // ESC, never cut inside
      {"ab\\x1B", 6, 6},
      {"ab\\\\x1B", 3, 2},  // a backslash, then "x1B"
      {"ab\\\\x1B", 5, 5},
      {"a\\\"b", 2, 1},  // an escaped quote
      {"a\\\"b", 3, 3},
      {"\\xC2\\x9Bc", 7, 4},  // a C1 control's two escapes
      {"\\xC2\\x9Bc", 8, 8},
      {"a\xE6\x97\xA5", 2, 1},  // 日, two columns
      {"a\xE6\x97\xA5", 3, 4},
      {"e\xCC\x81t", 1, 3},                        // the accent goes with its e
      {"\xF0\x9F\x9A\xB2\xF0\x9F\x9A\xB2", 3, 4},  // 🚲🚲
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitting_prefix(c.text, c.columns), c.bytes)
        << c.text << " in " << c.columns;
  }
}

}  // namespace
}  // namespace text

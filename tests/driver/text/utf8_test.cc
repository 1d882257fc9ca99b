// The UTF-8 helpers: cutting at a whole character and counting the columns
// that a terminal gives a name. Escaping is checked in report_test.cc,
// along with the lines that show it.

#include "driver/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace driver {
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

}  // namespace
}  // namespace driver

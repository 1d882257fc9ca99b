// The sentences of standard error and the counts in them: each is written
// once, with its noun in the singular for 1.

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "text/count.h"
#include "text/diagnostics.h"
#include "text/listing.h"
#include "text/messages.h"

namespace text {
namespace {

// Cases show that an empty plural adds "s" to the singular, that a given plural is used as it
// stands, that 0 takes the plural and only 1 the singular, and that even the largest uint64_t is
// printed in full digits.
TEST(Sentences, CountsTakeTheirNounsPlural) {
  struct Case {
    uint64_t count;
    const char* singular;
    const char* plural;
    std::string text;
  };
  const Case cases[] = {
      {0, "record", "", "0 records"},
      {1, "record", "", "1 record"},
      {2, "link point", "", "2 link points"},
      {1, "match", "matches", "1 match"},
      {3, "match", "matches", "3 matches"},
      {18446744073709551615u, "byte", "", "18446744073709551615 bytes"},
      {1234567, "byte", "", "1234567 bytes"},  // no separators
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_of(c.count, c.singular, c.plural), c.text);
  }
}

// What follows the end record is told in one wording, on standard output by
// a listing and on standard error by a conversion.
TEST(Sentences, BytesAfterTheEndRecordAreWordedOnce) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Every expected sentence carries the same "N byte(s) after the end record" phrase; only the
  // line for standard output ends in a newline.
  const Case cases[] = {
      {bytes_after_end(1), "1 byte after the end record"},
      {bytes_after_end(6), "6 bytes after the end record"},
      {unread_bytes_line(3),
       "3 bytes after the end record, never read or converted\n"},
      {bytes_not_copied_warning(1), "1 byte after the end record not copied"},
      {data_after_end_reason(1),
       "1 byte after the end record would be lost by a conversion in place; "
       "it was left alone: convert it to another name"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(Sentences, ReplacedFileWarningsNameWhatWasNotKept) {
  // The reason is taken from the platform's own message for the error code, so the expectations
  // don't depend on its wording.
  const std::error_code denied =
      std::make_error_code(std::errc::permission_denied);
  const std::string why = denied.message();
  struct Case {
    std::string what;
    std::string warning;
  };
  // Modes print in octal with at least four digits (0640 stays "0640", 04750 becomes "4750"), and
  // an escape byte in an attribute name shows as \x1B.
  const Case cases[] = {
      {group_item(3000), "group 3000 of the replaced file not kept: " + why},
      {mode_item(04750), "mode 4750 of the replaced file not kept: " + why},
      {mode_item(0640), "mode 0640 of the replaced file not kept: " + why},
      {attribute_item("user.x"),
       "attribute user.x of the replaced file not kept: " + why},
      {attribute_removal_item("user.\x1B[2J"),
       "attribute user.\\x1B[2J (removal) of the replaced file not kept: " +
           why},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(not_kept_warning(c.what, denied), c.warning);
  }
}

TEST(Sentences, FailureMessagesNameTheFileWhenAsked) {
  // The detail text is not used for not_gdb; with true, the file name leads, its newline escaped
  // as \x0A; for an unexpected error, the detail follows the message and ends with a newline.
  EXPECT_EQ(failure_message(Outcome::not_gdb, "ignored"), NOT_GDB_MESSAGE);
  EXPECT_EQ(failure_message(Outcome::read_error, "", "a\nb.gdb", true),
            std::string("a\\x0Ab.gdb: ") + CANT_READ_INPUT_MESSAGE);
  EXPECT_EQ(failure_message(Outcome::unexpected_error, "broken"),
            std::string(UNEXPECTED_ERROR_MESSAGE) + "broken\n");
}

}  // namespace
}  // namespace text

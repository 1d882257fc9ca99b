/*
 * Tests the byte-level helpers of the gdb format on in-memory streams at several buffer sizes. The
 * helpers cover fixed-count copies and skips, NUL-ended strings, a flag-led optional block of
 * eight bytes, and little-endian 32-bit values. Each case checks the result and also where the
 * stream stands afterwards, through its next byte, its position or its status.
 */
#include "gdb/primitives.h"

#include <gtest/gtest.h>

#include "support/streams.h"

namespace gdb {
namespace {

using gdbtest::Bytes;
using gdbtest::Streams;

TEST(Primitives, CopyBytesStopsAfterTheCount) {
  for (size_t buffer_size : {1, 2, 64}) {
    SCOPED_TRACE(buffer_size);
    Streams t({0x41, 0x42, 0x00, 0x43}, buffer_size);
    // The count alone decides where the copy stops. The 0x00 after the two copied bytes is left
    // unread, not treated as an end.
    EXPECT_TRUE(copy_bytes(t.in, t.out, 2));
    EXPECT_EQ(t.output(), (Bytes{0x41, 0x42}));
    EXPECT_EQ(t.next(), 0x00);
  }
}

TEST(Primitives, ReadCstringCountsTheNulAndReportsAnUnendedString) {
  struct Case {
    Bytes input;
    int64_t count;
    std::string text;
  };
  // The count includes the NUL: "AB" plus its NUL gives 3. A count of -1 marks input that ends
  // before any NUL.
  const Case cases[] = {
      {{0x00}, 1, ""},
      {{0x41, 0x42, 0x00, 0x43}, 3, "AB"},
      {{0x41, 0x42}, -1, ""},
      {{}, -1, ""},
  };
  for (const Case& c : cases) {
    for (size_t buffer_size : {1, 2, 64}) {
      SCOPED_TRACE(testing::PrintToString(c.input) + " buffer " +
                   std::to_string(buffer_size));
      Streams s(c.input, buffer_size);
      // The text starts as "old", so each case shows that read_cstring replaces it rather than
      // appending to it.
      std::string text = "old";
      EXPECT_EQ(read_cstring(s.in, &text), c.count);
      if (c.count > 0) {
        EXPECT_EQ(text, c.text);
      } else {
        EXPECT_EQ(s.in.status(), io::ReadStatus::end_of_input);
      }
    }
  }
}

TEST(Primitives, CopiesFailWhenTheInputEndsFirst) {
  Streams t({0x41, 0x42});
  EXPECT_FALSE(copy_bytes(t.in, t.out, 3));
  Streams u({0x41, 0x42});
  EXPECT_FALSE(skip_bytes(u.in, 3));
  EXPECT_EQ(u.in.status(), io::ReadStatus::end_of_input);
}

TEST(Primitives, ZeroCountConsumesNothing) {
  Streams s({0x41, 0x00});
  EXPECT_TRUE(skip_bytes(s.in, 0));
  EXPECT_TRUE(copy_bytes(s.in, s.out, 0));
  EXPECT_TRUE(s.output().empty());
  EXPECT_EQ(s.next(), 0x41);
}

TEST(Primitives, SkipOptional8ReadsEightMoreBytesAfterAnyNonZeroFlag) {
  struct Case {
    Bytes input;
    int consumed;
    int next;
  };
  // Any non-zero flag, 0x02 and 0x80 as well as 0x01, means eight bytes follow, for 9 bytes
  // consumed. A zero flag consumes only itself. A failure returns 0.
  const Case cases[] = {
      {{0x00, 0x33}, 1, 0x33},
      {{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 0x33}, 9, 0x33},
      {{0x80, 1, 2, 3, 4, 5, 6, 7, 8, 0x33}, 9, 0x33},
      {{0x01, 1, 2, 3, 4, 5, 6, 7}, 0, -1},  // ends inside the 8 bytes
      {{}, 0, -1},
  };
  // Small buffers end inside the block, where the byte-by-byte path reads it.
  for (size_t buffer_size : {1, 2, 9, 10, 64}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.input) + " buffer " +
                   std::to_string(buffer_size));
      Streams s(c.input, buffer_size);
      EXPECT_EQ(skip_optional_8(s.in), c.consumed);
      EXPECT_EQ(s.next(), c.next);
    }
  }
}

TEST(Primitives, SkipOptional8StaysInsideTheLimit) {
  struct Case {
    Bytes input;
    uint64_t limit;
    int consumed;
    io::ReadStatus status;
  };
  // The limit counts from position 0 here. A limit of 9 lets the flag and its eight bytes through.
  // A limit of 8 leaves only seven bytes after the flag, so the call fails with past_limit.
  const Case cases[] = {
      // A zero flag that is the last byte before the limit.
      {{0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 1, 1, io::ReadStatus::ok},
      // The optional bytes end at the limit.
      {{0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 9, io::ReadStatus::ok},
      // The limit cuts the optional bytes.
      {{0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, 0, io::ReadStatus::past_limit},
  };
  for (size_t buffer_size : {1, 4, 64}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.input) + " limit " +
                   std::to_string(c.limit) + " buffer " +
                   std::to_string(buffer_size));
      Streams s(c.input, buffer_size);
      s.in.set_limit(c.limit);
      EXPECT_EQ(skip_optional_8(s.in), c.consumed);
      EXPECT_EQ(s.in.status(), c.status);
      // The position is compared only when the call succeeds; a failure reports 0 whatever it
      // read.
      if (c.consumed != 0) {
        EXPECT_EQ(s.in.position(), uint64_t(c.consumed));
      }
    }
  }
}

TEST(Primitives, U32IsLittleEndian) {
  Streams s({0x01, 0x02, 0x03, 0x84, 0x05});
  uint32_t value = 0;
  ASSERT_TRUE(read_u32le(s.in, value));
  // Read least significant byte first, 01 02 03 84 gives 0x84030201. The 0x84 in the top byte
  // checks that the high bit carries through.
  EXPECT_EQ(value, 0x84030201u);
  // Only 0x05 remains, so a second 4-byte read fails.
  EXPECT_FALSE(read_u32le(s.in, value));

  write_u32le(s.out, 0x84030201u);
  write_cstring(s.out, "Z");
  // write_cstring adds a NUL after "Z" (0x5A).
  EXPECT_EQ(s.output(), (Bytes{0x01, 0x02, 0x03, 0x84, 0x5A, 0x00}));
}

}  // namespace
}  // namespace gdb

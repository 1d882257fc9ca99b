/*
 * Checks reading a record header, a 32-bit little-endian length followed by a type byte, and
 * copying the whole record out. The header and body pass through unchanged, and the copy stops at
 * the length, leaving the next record's first byte unread. Input that ends anywhere inside a
 * record fails with end of input.
 */
#include "gdb/record.h"

#include <gtest/gtest.h>

#include "support/streams.h"

namespace gdb {
namespace {

using gdbtest::Bytes;
using gdbtest::Streams;

TEST(Record, CopyWritesHeaderAndBodyUnchangedAndStopsAtTheRecordEnd) {
  // The length is 3, the type is 0x57 ('W') and the body is 01 02 03. The 0x99 that follows
  // belongs to the next record.
  Streams s({0x03, 0x00, 0x00, 0x00, 0x57, 0x01, 0x02, 0x03, 0x99});
  RecordHeader header;
  ASSERT_TRUE(read_record_header(s.in, header));
  EXPECT_EQ(header.length, 3u);
  EXPECT_EQ(header.type, 'W');
  ASSERT_TRUE(copy_record(s.in, s.out, header));
  EXPECT_EQ(s.output(),
            (Bytes{0x03, 0x00, 0x00, 0x00, 0x57, 0x01, 0x02, 0x03}));
  EXPECT_EQ(s.next(), 0x99);
}

TEST(Record, ZeroLengthIsAnEmptyBody) {
  // The next record begins with a byte that is not 0x00; a zero-length body
  // must not read up to the next 0x00.
  Streams s({0x00, 0x00, 0x00, 0x00, 0x57, 0x05, 0x00});
  RecordHeader header;
  ASSERT_TRUE(read_record_header(s.in, header));
  ASSERT_TRUE(copy_record(s.in, s.out, header));
  EXPECT_EQ(s.output(), (Bytes{0x00, 0x00, 0x00, 0x00, 0x57}));
  EXPECT_EQ(s.next(), 0x05);
}

TEST(Record, InputEndingInsideHeaderOrBodyFails) {
  Bytes whole = {0x03, 0x00, 0x00, 0x00, 0x57, 0x01, 0x02, 0x03};
  // Cut 0 is empty input, cuts 1 to 4 end inside the header, and cuts 5 to 7 end inside the body.
  // The single && chain covers both phases.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    Streams s(Bytes(whole.begin(), whole.begin() + cut));
    RecordHeader header;
    bool ok =
        read_record_header(s.in, header) && copy_record(s.in, s.out, header);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.in.status(), io::ReadStatus::end_of_input);
  }
}

}  // namespace
}  // namespace gdb

/*
 * Checks copy_preamble and check_preamble against a built preamble. Copying writes exactly the
 * preamble's bytes and reports its version byte, while checking only consumes them. Both leave the
 * stream at the first byte after the preamble. A wrong magic, an unknown version and input cut
 * anywhere each give their own status, and a wrong magic writes nothing.
 */
#include "gdb/preamble.h"

#include <gtest/gtest.h>

#include "support/streams.h"

namespace gdb {
namespace {

using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::Streams;

// Magic, five bytes, 'l', eight bytes, then the strings 41 00, 42 00, 00 and
// 43 00.
Bytes valid_preamble(uint8_t version = 'l') {
  // cstring writes "MsRcf" with its NUL, so the magic takes six bytes. The five bytes after it put
  // the version at offset 11.
  return Builder()
      .cstring("MsRcf")
      .bytes({1, 2, 3, 4, 5})
      .u8(version)
      .bytes({0, 1, 2, 3, 4, 5, 6, 7})
      .bytes({0x41, 0x00, 0x42, 0x00, 0x00, 0x43, 0x00})
      .build();
}

TEST(Preamble, IsCopiedExactlyAndTheNextByteStartsTheFirstRecord) {
  Bytes input = valid_preamble();
  input.push_back(0x99);
  Streams s(input);
  GdbVersion version = 0;
  ASSERT_EQ(copy_preamble(s.in, s.out, version), PreambleStatus::ok);
  EXPECT_EQ(version, 'l');
  EXPECT_EQ(s.output(), valid_preamble());
  EXPECT_EQ(s.next(), 0x99);
}

TEST(Preamble, CheckConsumesThePreambleWithoutWritingIt) {
  Bytes input = valid_preamble('m');
  input.push_back(0x99);
  // Buffer sizes 1 and 3 make the preamble span several refills of the reader.
  for (size_t buffer_size : {1, 3, 64}) {
    SCOPED_TRACE(buffer_size);
    Streams s(input, buffer_size);
    GdbVersion version = 0;
    ASSERT_EQ(check_preamble(s.in, version), PreambleStatus::ok);
    EXPECT_EQ(version, 'm');
    EXPECT_TRUE(s.output().empty());
    EXPECT_EQ(s.next(), 0x99);
  }
}

TEST(Preamble, AcceptsEachKnownVersion) {
  for (uint8_t version : {'k', 'l', 'm'}) {
    Streams s(valid_preamble(version));
    GdbVersion got = 0;
    EXPECT_EQ(copy_preamble(s.in, s.out, got), PreambleStatus::ok);
    EXPECT_EQ(got, version);
  }
}

TEST(Preamble, WrongMagicIsRejectedBeforeAnythingIsWritten) {
  const Bytes magics[] = {
      {0x4D, 0x73, 0x52, 0x63, 0x58, 0x00},        // MsRcX
      {0x4D, 0x73, 0x52, 0x63, 0x66, 0x58, 0x00},  // MsRcfX
      {0x4D, 0x73, 0x52, 0x63, 0x00},              // MsRc
      {},
  };
  for (const Bytes& magic : magics) {
    SCOPED_TRACE(testing::PrintToString(magic));
    const Bytes valid = valid_preamble();
    Bytes input = magic;
    // Offset 6 skips the six magic bytes of the valid preamble, so each case replaces only the
    // magic.
    input.insert(input.end(), valid.begin() + 6, valid.end());
    Streams s(input);
    GdbVersion version = 0;
    EXPECT_EQ(copy_preamble(s.in, s.out, version), PreambleStatus::not_magic);
    EXPECT_TRUE(s.output().empty());
  }
}

TEST(Preamble, UnknownVersionIsRejected) {
  for (uint8_t version : {'j', 'n', 'K', '\0'}) {
    Streams s(valid_preamble(version));
    GdbVersion got = 0;
    EXPECT_EQ(copy_preamble(s.in, s.out, got), PreambleStatus::unknown_version);
    // The version byte itself is read without error, so the rejection comes from its value and not
    // from the stream.
    EXPECT_EQ(s.in.status(), io::ReadStatus::ok);
  }
}

TEST(Preamble, InputEndingAnywhereInsideIsRejected) {
  Bytes whole = valid_preamble();
  // Cuts run from 0 up to one byte short of the whole, so every cut lands inside the preamble,
  // including inside the strings.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    Streams s(Bytes(whole.begin(), whole.begin() + cut));
    GdbVersion version = 0;
    EXPECT_EQ(copy_preamble(s.in, s.out, version), PreambleStatus::ended);
    EXPECT_EQ(s.in.status(), io::ReadStatus::end_of_input);
  }
}

}  // namespace
}  // namespace gdb

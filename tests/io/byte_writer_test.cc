/*
 * Tests the buffered ByteWriter against sinks that record or refuse what it hands over. One test
 * checks that single bytes, small blocks and blocks larger than the buffer come out in order for
 * several buffer sizes. Another checks that writes before flush are whole buffers, with a large
 * block's whole buffers passed straight from the caller's memory. A third checks that bytes copied
 * through room() and advance() keep their place. The last checks that after the first refused
 * write the sink gets no further call and flush reports failure.
 */
#include "io/byte_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/memory_sink.h"

namespace io {
namespace {

// Accepts `room` bytes, then fails every write.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(size_t room) : room_(room) {}
  bool write(const uint8_t* data, size_t size) override {
    ++calls_;
    // A write larger than the room left fails whole and appends nothing, so bytes_ holds only what
    // was accepted; with room 4, "abcd" fits and any later non-empty write fails.
    if (size > room_) return false;
    room_ -= size;
    bytes_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  int calls_ = 0;
  std::string bytes_;

 private:
  size_t room_;
};

const uint8_t* bytes_of(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(ByteWriter, KeepsTheOrderOfSingleBytesSmallAndLargeBlocks) {
  const std::string large(10, 'L');
  // Size 1 makes every byte a buffer of its own; 3 and 4 make blocks straddle buffer edges; 64 is
  // larger than all 14 bytes written.
  for (size_t buffer_size : {1, 3, 4, 64}) {
    SCOPED_TRACE(buffer_size);
    gdbtest::MemorySink sink;
    ByteWriter out(sink, buffer_size);
    out.put('a');
    out.write(bytes_of("bc"), 2);
    out.write(bytes_of(large), large.size());
    out.put('d');
    // A zero-length write must add nothing to the output.
    out.write(bytes_of(""), 0);
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()),
              "abc" + large + "d");
  }
}

// Records what the writer hands over.
class RecordingSink : public ByteSink {
 public:
  bool write(const uint8_t* data, size_t size) override {
    writes.push_back({data, size});
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  struct Write {
    const uint8_t* data;
    size_t size;
  };
  std::vector<Write> writes;
  std::string bytes;
};

TEST(ByteWriter, SinkGetsWholeBuffersAndLargeBlocksUncopied) {
  const std::string large(23, 'L');
  RecordingSink sink;
  ByteWriter out(sink, 4);
  out.write(bytes_of("ab"), 2);
  out.write(bytes_of(large), large.size());  // "ab" + 2, 20 direct, 1 kept
  out.put('c');
  out.write(bytes_of("defghi"), 6);
  size_t before_flush = sink.writes.size();
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(sink.bytes, "ab" + large + "cdefghi");
  // Only flush may hand over a part-filled buffer, so each earlier write must be a multiple of 4
  // bytes.
  for (size_t i = 0; i < before_flush; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink.writes[i].size % 4, 0u);
  }
  // The whole buffers of the large block came straight from it.
  ASSERT_GE(sink.writes.size(), 2u);
  // With a buffer of 4, "ab" is topped up with 2 bytes of the large block. That leaves 21 bytes,
  // of which 20 are five whole buffers, so the second write points 2 bytes into the large block.
  EXPECT_EQ(sink.writes[1].data, bytes_of(large) + 2);
  EXPECT_EQ(sink.writes[1].size, 20u);
}

TEST(ByteWriter, BytesPutIntoTheRoomKeepTheirPlace) {
  // A field put straight into the buffer where it fits, written whole where
  // it does not, as the track points are.
  for (size_t buffer_size : {1, 3, 4, 64}) {
    SCOPED_TRACE(buffer_size);
    RecordingSink sink;
    ByteWriter out(sink, buffer_size);
    std::string expected;
    for (char c = 'a'; c <= 'z'; ++c) {
      const std::string field(3, c);
      // The room can be smaller than the 3-byte field, always with buffer size 1, so both the
      // in-place and the write() paths get used.
      if (out.room_size() >= field.size()) {
        std::memcpy(out.room(), field.data(), field.size());
        out.advance(field.size());
      } else {
        out.write(bytes_of(field), field.size());
      }
      out.put('.');
      expected += field + ".";
    }
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(sink.bytes, expected);
  }
}

TEST(ByteWriter, RemembersTheFirstFailureAndDropsLaterWrites) {
  FailingSink sink(4);
  ByteWriter out(sink, 4);
  out.write(bytes_of("abcd"), 4);
  out.put('e');  // drains "abcd"
  EXPECT_FALSE(out.failed());
  out.write(bytes_of("fghijk"), 6);  // fails
  EXPECT_TRUE(out.failed());
  // Calls counted now must not grow: once failed, puts and flush reach the sink no more.
  int calls = sink.calls_;
  for (int i = 0; i < 100; ++i) out.put('z');
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(sink.calls_, calls);
  EXPECT_EQ(sink.bytes_, "abcd");
}

}  // namespace
}  // namespace io

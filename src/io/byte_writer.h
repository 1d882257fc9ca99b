// Buffered, forward-only writing of a byte stream.
//
// ByteWriter collects bytes in a fixed buffer and hands full buffers to a
// ByteSink (through write_buffer(), so that a sink may swap the buffer for
// another rather than copy it); until flush(), every write the sink gets is
// a whole number of buffers. Of a block larger than the room left, the whole
// buffers' worth that follow the top-up go to the sink without being copied.
// The first failed write is remembered: later writes are dropped, and flush()
// reports the failure once. The code that produces the bytes therefore needs no
// checks of its own.
//
// Code that writes many small fields of its own can also put them straight
// into the buffer: room() shows the free part of it and advance() takes
// what was put there, which saves a copy and a check per field.
//
// finish() ends the writing: it flushes and then lets the sink finish, so
// that a sink that writes in the background has written everything, or has
// said that it could not, before the output is closed.

#ifndef RTETRK_IO_BYTE_WRITER_H_
#define RTETRK_IO_BYTE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace io {

// Where a ByteWriter puts its bytes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes; false if that failed. `data` is lent for the
  // call only: a sink that keeps bytes beyond it must copy them. After a
  // false result, no further write is made.
  virtual bool write(const uint8_t* data, size_t size) = 0;
  // Writes the first `size` bytes of a writer's full buffer, a block of
  // `capacity` bytes. A sink that writes in the background may keep the
  // block, with no copy, and put another block of the same capacity in its
  // place for the writer to fill next; the default writes the bytes and
  // leaves the block as it was. False as for write().
  virtual bool write_buffer(std::unique_ptr<uint8_t[]>& block, size_t size,
                            size_t capacity) {
    (void)capacity;
    return write(block.get(), size);
  }
  // Called once after the last write. A sink that works in the background
  // waits here until everything handed to it is written. False if any of
  // it could not be written.
  virtual bool finish() { return true; }
};

class ByteWriter {
 public:
  static constexpr size_t DEFAULT_BUFFER_SIZE = 128 * 1024;

  // Does not own the sink, which must outlive the writer.
  explicit ByteWriter(ByteSink& sink, size_t buffer_size = DEFAULT_BUFFER_SIZE);

  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  void put(uint8_t byte) {
    if (next_ == end_) drain();
    *next_++ = byte;
  }

  // Writes `size` bytes; inline while they fit in the buffer.
  void write(const uint8_t* data, size_t size) {
    if (size <= static_cast<size_t>(end_ - next_)) {
      if (size != 0) std::memcpy(next_, data, size);
      next_ += size;
      return;
    }
    write_slow(data, size);
  }

  // The free part of the buffer: up to room_size() bytes may be put at
  // room(), and advance() then takes them as written. The room is empty
  // when the buffer is full; a write() or put() makes it anew.
  uint8_t* room() { return next_; }
  size_t room_size() const { return static_cast<size_t>(end_ - next_); }
  void advance(size_t count) { next_ += count; }

  // Hands every buffered byte to the sink. False if any write so far failed.
  bool flush();

  // Flushes, then finishes the sink; nothing may be written after it. False
  // if any write failed or the sink could not finish.
  bool finish();

  bool failed() const { return failed_; }

 private:
  // Empties the buffer into the sink (or drops it after a failure).
  void drain();
  // Writes a block that does not fit in the rest of the buffer.
  void write_slow(const uint8_t* data, size_t size);

  ByteSink& sink_;
  // Not cleared: only bytes written into it are ever handed on.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffer_size_;
  uint8_t* next_;
  uint8_t* end_;
  bool failed_ = false;
};

}  // namespace io

#endif  // RTETRK_IO_BYTE_WRITER_H_

#include "io/byte_writer.h"

#include <algorithm>
#include <cstring>

namespace io {

ByteWriter::ByteWriter(ByteSink& sink, size_t buffer_size)
    : sink_(sink), buffer_size_(std::max<size_t>(buffer_size, 1)) {
  buffer_.reset(new uint8_t[buffer_size_]);
  next_ = buffer_.get();
  end_ = next_ + buffer_size_;
}

void ByteWriter::drain() {
  size_t count = static_cast<size_t>(next_ - buffer_.get());
  if (count != 0 && !failed_ &&
      !sink_.write_buffer(buffer_, count, buffer_size_)) {
    failed_ = true;
  }
  // The sink may have put another buffer in this one's place.
  next_ = buffer_.get();
  end_ = next_ + buffer_size_;
}

void ByteWriter::write_slow(const uint8_t* data, size_t size) {
  // The sink gets whole buffers, which keeps its writes aligned: top up the
  // buffer, hand whole buffers of the block over without copying them, and
  // keep the rest.
  size_t room = static_cast<size_t>(end_ - next_);
  std::memcpy(next_, data, room);
  next_ = end_;
  data += room;
  size -= room;
  drain();
  size_t whole = size - size % buffer_size_;
  if (whole != 0 && !failed_ && !sink_.write(data, whole)) failed_ = true;
  size -= whole;
  if (size != 0) std::memcpy(next_, data + whole, size);
  next_ += size;
}

bool ByteWriter::flush() {
  drain();
  return !failed_;
}

bool ByteWriter::finish() {
  // A sink whose write failed gets no further call, finish() included.
  if (!flush()) return false;
  if (!sink_.finish()) failed_ = true;
  return !failed_;
}

}  // namespace io

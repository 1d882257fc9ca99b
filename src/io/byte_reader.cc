/*
 * Implements the reader's slow paths: fill() refills the buffer from the source once it is used
 * up, and clip() keeps end_ at the nearer of the buffered bytes and the limit, so the inline fast
 * paths never look past either. fail() records only the first failure and closes the window, so
 * every later read fails too.
 */
#include "io/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace io {

size_t MemorySource::read(uint8_t* buffer, size_t size) {
  size_t count = std::min(size, size_ - offset_);
  if (count != 0) std::memcpy(buffer, data_ + offset_, count);
  offset_ += count;
  return count;
}

ByteReader::ByteReader(ByteSource& source, size_t buffer_size)
    : source_(source),
      buffer_(new uint8_t[std::max<size_t>(buffer_size, 1)]),
      buffer_size_(std::max<size_t>(buffer_size, 1)) {
  next_ = end_ = filled_ = buffer_.get();
}

void ByteReader::set_limit(uint64_t count) {
  uint64_t here = position();
  // Saturates instead of wrapping: a count beyond what is left up to UINT64_MAX from here means no
  // limit.
  limit_ = count > UINT64_MAX - here ? UINT64_MAX : here + count;
  clip();
}

void ByteReader::clear_limit() {
  limit_ = UINT64_MAX;
  clip();
}

void ByteReader::start_tee(ByteTee& tee) {
  tee_ = &tee;
  teed_ = next_;
}

void ByteReader::stop_tee() {
  if (tee_) feed_tee();
  tee_ = nullptr;
}

void ByteReader::feed_tee() {
  if (next_ != teed_) tee_->take(teed_, static_cast<size_t>(next_ - teed_));
  teed_ = next_;
}

bool ByteReader::fill() {
  if (status_ != ReadStatus::ok) return false;
  if (position() >= limit_) {
    fail(ReadStatus::past_limit);
    return false;
  }
  // Here next_ == end_ and the limit lies beyond: the buffer is used up.
  if (tee_) feed_tee();
  // Done before the source read, so the new buffer's first byte gets the stream position just
  // after the old contents; the tee is fed first, as its pending bytes are about to be
  // overwritten.
  buffer_start_ += static_cast<uint64_t>(filled_ - buffer_.get());
  size_t count = source_.read(buffer_.get(), buffer_size_);
  next_ = buffer_.get();
  filled_ = next_ + count;
  teed_ = next_;
  if (count == 0) {
    fail(source_.failed() ? ReadStatus::read_error : ReadStatus::end_of_input);
    return false;
  }
  clip();
  return true;
}

bool ByteReader::read_slow(uint8_t* data, size_t count) {
  return consume_chunks(count, [&data](const uint8_t* bytes, size_t size) {
    std::memcpy(data, bytes, size);
    data += size;
  });
}

bool ByteReader::skip_slow(uint64_t count) {
  return consume_chunks(count, [](const uint8_t*, size_t) {});
}

void ByteReader::fail(ReadStatus status) {
  if (status_ == ReadStatus::ok) status_ = status;
  end_ = next_;
}

void ByteReader::clip() {
  if (status_ != ReadStatus::ok) {
    end_ = next_;
    return;
  }
  uint64_t buffered = static_cast<uint64_t>(filled_ - buffer_.get());
  uint64_t allowed = limit_ - buffer_start_;
  end_ = buffer_.get() + std::min(buffered, allowed);
}

}  // namespace io

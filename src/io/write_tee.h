// Tees that write what a reader consumes, so that bytes can be copied
// unchanged while they are being parsed.

#ifndef RTETRK_IO_WRITE_TEE_H_
#define RTETRK_IO_WRITE_TEE_H_

#include <optional>

#include "io/byte_reader.h"
#include "io/byte_writer.h"

namespace io {

class WriteTee : public ByteTee {
 public:
  // Does not own the writer, which must outlive the tee.
  explicit WriteTee(ByteWriter& out) : out_(out) {}
  void take(const uint8_t* data, size_t size) override {
    out_.write(data, size);
  }

 private:
  ByteWriter& out_;
};

// Copies what `in` consumes to `out` for the lifetime of the object, when
// `out` is given; with no `out` it does nothing. The reader and the writer
// must outlive it.
class ScopedTee {
 public:
  ScopedTee(ByteReader& in, ByteWriter* out) : in_(in) {
    if (!out) return;
    tee_.emplace(*out);
    in_.start_tee(*tee_);
  }
  ~ScopedTee() {
    if (tee_) in_.stop_tee();
  }

  ScopedTee(const ScopedTee&) = delete;
  ScopedTee& operator=(const ScopedTee&) = delete;

 private:
  ByteReader& in_;
  std::optional<WriteTee> tee_;
};

}  // namespace io

#endif  // RTETRK_IO_WRITE_TEE_H_

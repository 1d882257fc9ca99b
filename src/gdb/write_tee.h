// A tee that writes what a reader consumes, so that a record can be copied
// unchanged while it is being parsed.

#ifndef RTETRK_GDB_WRITE_TEE_H_
#define RTETRK_GDB_WRITE_TEE_H_

#include "gdb/byte_reader.h"
#include "gdb/byte_writer.h"

namespace gdb {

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

}  // namespace gdb

#endif  // RTETRK_GDB_WRITE_TEE_H_

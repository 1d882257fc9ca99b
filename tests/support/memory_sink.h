// A byte sink that keeps everything it is given, for tests.

#ifndef RTETRK_TESTS_SUPPORT_MEMORY_SINK_H_
#define RTETRK_TESTS_SUPPORT_MEMORY_SINK_H_

#include <cstdint>
#include <vector>

#include "io/byte_writer.h"

namespace gdbtest {

// Appends to a byte vector in memory.
class MemorySink : public io::ByteSink {
 public:
  bool write(const uint8_t* data, size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace gdbtest

#endif  // RTETRK_TESTS_SUPPORT_MEMORY_SINK_H_

#include "gdb/primitives.h"

#include <cstring>

namespace gdb {

int64_t read_cstring(io::ByteReader& in, std::string* destination) {
  if (destination) destination->clear();
  return scan_cstring(in, [destination](const uint8_t* data, size_t size) {
    if (!destination) return;
    // The last chunk ends with the 0x00, which is not part of the string.
    size_t text = (size != 0 && data[size - 1] == 0) ? size - 1 : size;
    destination->append(reinterpret_cast<const char*>(data), text);
  });
}

void write_cstring(io::ByteWriter& out, std::string_view text) {
  out.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  out.put(0);
}

bool copy_bytes(io::ByteReader& in, io::ByteWriter& out, uint32_t count) {
  return in.consume_chunks(count, [&out](const uint8_t* data, size_t size) {
    out.write(data, size);
  });
}

}  // namespace gdb

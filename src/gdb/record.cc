/*
 * Reads and writes the five-byte record frame; copy_record() writes the header as read and streams
 * exactly `length` body bytes through, a buffered chunk at a time.
 */
#include "gdb/record.h"

#include "gdb/primitives.h"

namespace gdb {

bool read_record_header(io::ByteReader& in, RecordHeader& header) {
  return read_u32le(in, header.length) && in.get(header.type);
}

void write_record_header(io::ByteWriter& out, uint32_t length, uint8_t type) {
  write_u32le(out, length);
  out.put(type);
}

bool copy_record(io::ByteReader& in, io::ByteWriter& out,
                 const RecordHeader& header) {
  write_record_header(out, header.length, header.type);
  return copy_bytes(in, out, header.length);
}

}  // namespace gdb

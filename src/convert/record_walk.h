// The walk over a stream's records that the conversion and the listing
// share: the preamble, then record by record up to and including the end
// record.

#ifndef RTETRK_CONVERT_RECORD_WALK_H_
#define RTETRK_CONVERT_RECORD_WALK_H_

#include <cstdint>

#include "convert/result.h"
#include "gdb/preamble.h"
#include "gdb/record.h"
#include "io/byte_reader.h"

namespace convert {

// The status of a preamble check, with its detail in `failure`.
inline Status preamble_status(gdb::PreambleStatus preamble,
                              gdb::GdbVersion version, const io::ByteReader& in,
                              Failure& failure) {
  failure.preamble = preamble;
  failure.version = version;
  failure.at = in.position();
  switch (preamble) {
    case gdb::PreambleStatus::ok:
      return Status::ok;
    case gdb::PreambleStatus::read_error:
      failure.read = io::ReadStatus::read_error;
      return Status::read_error;
    default:
      return Status::not_gdb;
  }
}

// Reads record headers, from the reader's position on, up to and including
// the end record ('V'); nothing after it is read. For each record,
// `handle(header, number, offset)` consumes the body and returns ok, or the
// status of the failure that ends the walk. A failure is described in
// `failure`.
template <typename Handle>
Status walk_records(io::ByteReader& in, Failure& failure, Handle handle) {
  gdb::RecordHeader header;
  for (uint64_t number = 1;; ++number) {
    uint64_t offset = in.position();
    failure.record = number;
    failure.record_offset = offset;
    failure.header_read = false;
    Status status;
    if (!gdb::read_record_header(in, header)) {
      status = status_of_read(in);
    } else {
      failure.header_read = true;
      failure.header = header;
      status = handle(header, number, offset);
    }
    if (status != Status::ok) {
      failure.read = in.status();
      failure.at = in.position();
      return status;
    }
    if (header.type == gdb::END_RECORD) return Status::ok;
  }
}

}  // namespace convert

#endif  // RTETRK_CONVERT_RECORD_WALK_H_

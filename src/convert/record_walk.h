// The walk over a stream's records that the conversion and the listing
// share: the preamble, then record by record up to and including the end
// record.

#ifndef RTETRK_CONVERT_RECORD_WALK_H_
#define RTETRK_CONVERT_RECORD_WALK_H_

#include <cstdint>

#include "convert/outcome.h"
#include "gdb/byte_reader.h"
#include "gdb/preamble.h"
#include "gdb/record.h"

namespace convert {

// The outcome of a preamble check, with its detail in `failure`.
inline Outcome preamble_outcome(gdb::PreambleStatus status,
                                const gdb::ByteReader& in, Failure& failure) {
  failure.preamble = status;
  failure.at = in.position();
  switch (status) {
    case gdb::PreambleStatus::ok:
      return Outcome::converted;
    case gdb::PreambleStatus::read_error:
      failure.status = gdb::ReadStatus::read_error;
      return Outcome::read_error;
    default:
      return Outcome::not_gdb;
  }
}

// Reads record headers, from the reader's position on, up to and including
// the end record ('V'); nothing after it is read. For each record,
// `handle(header, number, offset)` consumes the body and returns converted
// or the outcome that ends the walk. A failure is described in `failure`.
template <typename Handle>
Outcome walk_records(gdb::ByteReader& in, Failure& failure, Handle handle) {
  gdb::RecordHeader header;
  for (uint64_t number = 1;; ++number) {
    uint64_t offset = in.position();
    failure.record = number;
    failure.record_offset = offset;
    failure.header_read = false;
    Outcome outcome = Outcome::converted;
    if (!gdb::read_record_header(in, header)) {
      outcome = outcome_of_read(in);
    } else {
      failure.header_read = true;
      failure.header = header;
      outcome = handle(header, number, offset);
    }
    if (outcome != Outcome::converted) {
      failure.status = in.status();
      failure.at = in.position();
      return outcome;
    }
    if (header.type == gdb::END_RECORD) return Outcome::converted;
  }
}

}  // namespace convert

#endif  // RTETRK_CONVERT_RECORD_WALK_H_

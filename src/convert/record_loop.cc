#include "convert/record_loop.h"

#include "convert/route_to_track.h"
#include "gdb/preamble.h"
#include "gdb/record.h"

namespace convert {

Outcome convert_stream(gdb::ByteReader& in, gdb::ByteWriter& out,
                       const TrackOptions& options, std::ostream* messages) {
  gdb::GdbVersion version = 0;
  switch (gdb::copy_preamble(in, out, version)) {
    case gdb::PreambleStatus::ok:
      break;
    case gdb::PreambleStatus::read_error:
      return Outcome::read_error;
    default:
      return Outcome::not_gdb;
  }
  TrackBuilder builder(out, version, options, messages);
  gdb::RecordHeader header;
  do {
    if (!gdb::read_record_header(in, header)) return outcome_of_read(in);
    if (header.type == gdb::ROUTE_RECORD) {
      Outcome outcome = convert_route(in, out, header.length, builder);
      if (outcome != Outcome::converted) return outcome;
    } else if (!gdb::copy_record(in, out, header)) {
      return outcome_of_read(in);
    }
    // A failed write cannot be undone: stop reading.
    if (out.failed()) return Outcome::write_error;
  } while (header.type != gdb::END_RECORD);
  return out.finish() ? Outcome::converted : Outcome::write_error;
}

}  // namespace convert

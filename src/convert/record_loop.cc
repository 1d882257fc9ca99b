/*
 * Converts a GDB stream and reports the result as an Outcome. The preamble is copied, routes are
 * rebuilt as tracks by the TrackBuilder, other records are copied, and the writer is finished only
 * at the end record.
 */
#include "convert/record_loop.h"

#include "convert/record_walk.h"
#include "convert/route_to_track.h"
#include "gdb/preamble.h"
#include "gdb/record.h"

namespace convert {

Outcome convert_stream(gdb::ByteReader& in, gdb::ByteWriter& out,
                       const TrackOptions& options, std::ostream* messages,
                       ConversionReport* report) {
  ConversionReport unused;
  // Without a report, the failure detail goes to a local that is discarded, so the code below
  // needn't test for null.
  ConversionReport& r = report ? *report : unused;
  gdb::GdbVersion version = 0;
  Outcome outcome =
      preamble_outcome(gdb::copy_preamble(in, out, version), in, r.failure);
  r.failure.version = version;
  if (outcome != Outcome::converted) return outcome;

  TrackBuilder builder(out, version, options, messages);
  outcome = walk_records(
      in, r.failure, [&](const gdb::RecordHeader& header, uint64_t, uint64_t) {
        if (header.type == gdb::ROUTE_RECORD) {
          Outcome route = convert_route(in, out, header.length, builder);
          // Only a route converted without failure that dropped link points is reported, and only
          // when a callback is set.
          if (route == Outcome::converted && builder.dropped() != 0 &&
              r.cut_route) {
            r.cut_route({builder.name(), builder.dropped()});
          }
          if (route != Outcome::converted) return route;
        } else if (!gdb::copy_record(in, out, header)) {
          return outcome_of_read(in);
        }
        // A failed write cannot be undone: stop reading.
        return out.failed() ? Outcome::write_error : Outcome::converted;
      });
  if (outcome != Outcome::converted) return outcome;
  return out.finish() ? Outcome::converted : Outcome::write_error;
}

}  // namespace convert

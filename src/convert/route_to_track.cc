#include "convert/route_to_track.h"

#include "gdb/write_tee.h"

namespace convert {

Outcome convert_route(gdb::ByteReader& in, gdb::ByteWriter& out,
                      uint32_t length, TrackBuilder& builder) {
  RouteCounts counts;
  bool ok;
  if (builder.options().keep_routes) {
    // The route's bytes are copied as they are read; its tracks follow.
    gdb::write_record_header(out, length, gdb::ROUTE_RECORD);
    gdb::WriteTee tee(out);
    in.start_tee(tee);
    ok = read_route(in, length, builder.version(), builder, counts);
    in.stop_tee();
  } else {
    ok = read_route(in, length, builder.version(), builder, counts);
  }
  if (!ok) return outcome_of_read(in);
  return builder.finish_route() ? Outcome::converted : Outcome::track_too_long;
}

}  // namespace convert

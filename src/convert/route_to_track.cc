#include "convert/route_to_track.h"

#include "convert/route_reader.h"
#include "gdb/record.h"
#include "io/write_tee.h"

namespace convert {

Status convert_route(io::ByteReader& in, io::ByteWriter& out, uint32_t length,
                     TrackBuilder& builder) {
  const bool keep_route = builder.options().keep_routes;
  bool ok;
  {
    // A kept route's bytes are copied as they are read; its tracks follow.
    if (keep_route) gdb::write_record_header(out, length, gdb::ROUTE_RECORD);
    io::ScopedTee tee(in, keep_route ? &out : nullptr);
    RouteCounts counts;
    ok = read_route(in, length, builder.version(), builder, counts);
  }
  if (!ok) return status_of_read(in);
  return builder.finish_route() ? Status::ok : Status::track_too_long;
}

}  // namespace convert

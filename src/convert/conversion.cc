/*
 * Converts a GDB stream by copying its preamble and then walking its records. Route records go
 * through the route reader into a TrackBuilder, which writes their tracks; every other record is
 * copied as it is read. The builder shares the writer and the options for the whole stream.
 */
#include "convert/conversion.h"

#include "convert/record_walk.h"
#include "convert/route_reader.h"
#include "gdb/preamble.h"
#include "gdb/record.h"
#include "io/write_tee.h"

namespace convert {

Result convert_stream(io::ByteReader& in, io::ByteWriter& out,
                      const TrackOptions& options, TrackObserver& observer) {
  Result result;
  gdb::GdbVersion version = 0;
  const gdb::PreambleStatus preamble = gdb::copy_preamble(in, out, version);
  result.status = preamble_status(preamble, version, in, result.failure);
  if (!result.ok()) return result;

  TrackBuilder builder(out, version, options, observer);
  result.status = walk_records(
      in, result.failure,
      [&](const gdb::RecordHeader& header, uint64_t, uint64_t) {
        if (header.type == gdb::ROUTE_RECORD) {
          Status route = convert_route(in, out, header.length, builder);
          if (route != Status::ok) return route;
        } else if (!gdb::copy_record(in, out, header)) {
          return status_of_read(in);
        }
        // A failed write cannot be undone: stop reading.
        return out.failed() ? Status::write_error : Status::ok;
      });
  // Only a walk that reached the end record finishes the writer; after a failure it is left
  // unfinished.
  if (result.ok() && !out.finish()) result.status = Status::write_error;
  return result;
}

Status convert_route(io::ByteReader& in, io::ByteWriter& out, uint32_t length,
                     TrackBuilder& builder) {
  const bool keep_route = builder.options().keep_routes;
  bool ok;
  {
    // A kept route's bytes are copied as they are read; its tracks follow.
    if (keep_route) gdb::write_record_header(out, length, gdb::ROUTE_RECORD);
    io::ScopedTee tee(in, keep_route ? &out : nullptr);
    ok = read_route(in, length, builder.version(), builder);
  }
  // A failed read returns before finish_route(), so no track is written for a broken route.
  if (!ok) return status_of_read(in);
  return builder.finish_route();
}

}  // namespace convert

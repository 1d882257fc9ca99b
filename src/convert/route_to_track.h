// Route to track conversion: a route record is read to its end and replaced
// by the track records that follow its path. Other subsystems include this
// header.
//
// The parts: route_reader.h parses a route body, track_builder.h applies
// the rules for repeats and the capacity and writes the tracks,
// track_record.h frames a track, record_loop.h converts a whole file.

#ifndef RTETRK_CONVERT_ROUTE_TO_TRACK_H_
#define RTETRK_CONVERT_ROUTE_TO_TRACK_H_

#include <cstdint>

#include "convert/listing.h"        // IWYU pragma: export
#include "convert/outcome.h"        // IWYU pragma: export
#include "convert/position.h"       // IWYU pragma: export
#include "convert/record_loop.h"    // IWYU pragma: export
#include "convert/route_reader.h"   // IWYU pragma: export
#include "convert/track_builder.h"  // IWYU pragma: export
#include "convert/track_record.h"   // IWYU pragma: export
#include "gdb/gdb_stream.h"

namespace convert {

// Reads the route record whose header has just been read, with a body of
// `length` bytes, and has `builder` write its track record (or records) in
// its place. With keep_routes the route record, header included, is written
// first, unchanged. Returns converted, or why it failed: the route is
// truncated or corrupt (the reader's status() says how), the input could
// not be read, or a track is too long to be framed.
Outcome convert_route(gdb::ByteReader& in, gdb::ByteWriter& out,
                      uint32_t length, TrackBuilder& builder);

}  // namespace convert

#endif  // RTETRK_CONVERT_ROUTE_TO_TRACK_H_

// Listing a GDB stream: its records, for each route what the conversion
// with the same options makes of it, worked out from counts alone, and for
// each track its name and positions. This is the listing's header for the
// front end.
//
// The listing reads routes with the same route reader as the conversion and
// counts their positions by the same keep rule; it reads tracks by the
// layout that the conversion writes them in. It holds no more than the
// first LISTED_NAME_BYTES of a route's or a track's name, so its memory
// does not grow with a record.

#ifndef RTETRK_CONVERT_LISTING_H_
#define RTETRK_CONVERT_LISTING_H_

#include <array>
#include <cstdint>
#include <string>

#include "convert/result.h"
#include "convert/track_options.h"
#include "convert/track_plan.h"
#include "gdb/preamble.h"
#include "io/byte_reader.h"

namespace convert {

// The most bytes of a route's or a track's name that the listing keeps.
constexpr size_t LISTED_NAME_BYTES = 200;

// What the listing found in a route.
struct RouteSummary {
  // The name's first bytes, up to LISTED_NAME_BYTES, without its 0x00.
  std::string name;
  uint64_t name_bytes = 0;  // the whole name's, without its 0x00
  uint32_t route_points = 0;
  uint64_t link_points = 0;
  uint64_t positions = 0;  // kept, before any capacity applies
  TrackPlan plan;
};

// What the listing found in a track of the layout that the conversion
// writes (track_record.h).
struct TrackSummary {
  // The name's first bytes, up to LISTED_NAME_BYTES, without its 0x00.
  std::string name;
  uint64_t name_bytes = 0;  // the whole name's, without its 0x00
  uint64_t positions = 0;   // N, its track points
};

// One record, as listed.
struct RecordEntry {
  uint64_t number = 0;  // from 1
  uint64_t offset = 0;  // of the record's header in the stream
  uint8_t type = 0;
  uint32_t length = 0;                  // of the body
  const RouteSummary* route = nullptr;  // for a route only
  // For a track of the layout that the conversion writes only; a track of
  // another layout has its bytes listed and nothing else.
  const TrackSummary* track = nullptr;
};

// Receives the records in stream order, each once it has been read whole.
class ListingObserver {
 public:
  virtual ~ListingObserver() = default;
  // The preamble has been accepted.
  virtual void begin(gdb::GdbVersion version) = 0;
  virtual void record(const RecordEntry& entry) = 0;
};

// What the listing counted.
struct ListingTotals {
  gdb::GdbVersion version = 0;
  uint64_t records = 0;
  std::array<uint64_t, 256> by_type = {};  // records of each type letter
  uint64_t routes = 0;
  // What the conversion with the same options makes of the routes: its
  // tracks, and the positions in all of them.
  uint64_t converted_tracks = 0;
  uint64_t converted_positions = 0;
  // The stream's own track records: all of them, the track points (the
  // positions) of those of the layout that the conversion writes, and how
  // many are of another.
  uint64_t tracks = 0;
  uint64_t track_points = 0;
  uint64_t other_layout_tracks = 0;
  uint64_t end = 0;  // bytes up to the end of the end record
};

// Reads a whole GDB stream as the conversion would, up to and including the
// end record, writing nothing. Succeeds when the stream was whole;
// otherwise fails with not_gdb, truncated_or_corrupt or read_error. The
// records before a failure have been handed to `observer`.
Result list_stream(io::ByteReader& in, const TrackOptions& options,
                   ListingObserver& observer, ListingTotals& totals);

}  // namespace convert

#endif  // RTETRK_CONVERT_LISTING_H_

// Listing a GDB stream: its records, and for each route what the conversion
// with the same options makes of it, worked out from counts alone.
//
// The listing reads routes with the same route reader as the conversion and
// a consumer that only counts, so its memory does not grow with a route.

#ifndef RTETRK_CONVERT_LISTING_H_
#define RTETRK_CONVERT_LISTING_H_

#include <array>
#include <cstdint>
#include <string>

#include "convert/outcome.h"
#include "convert/track_builder.h"
#include "gdb/byte_reader.h"
#include "gdb/preamble.h"

namespace convert {

// The tracks that a route becomes.
struct TrackPlan {
  uint64_t tracks = 1;
  // Positions in each track but the last; split routes only.
  uint64_t full_track = 0;
  // Positions in the last (or only) track.
  uint64_t last_track = 0;
  // Link points dropped at the capacity, each with a limit message; cut
  // routes only.
  uint64_t dropped = 0;
  // When not 0, the only track is the route's this many positions
  // simplified to the capacity.
  uint64_t simplified_from = 0;

  // Positions in all the tracks together; a split route's tracks repeat
  // the positions where they join.
  uint64_t total_positions() const {
    return full_track * (tracks - 1) + last_track;
  }
};

// The tracks of a route with `positions` kept positions (repeats dropped,
// no capacity applied) and `beyond` link points that come after the
// capacity's worth of positions has been kept.
TrackPlan plan_tracks(uint64_t positions, uint64_t beyond,
                      const TrackOptions& options);

// What the listing found in a route.
struct RouteSummary {
  std::string name;  // without its 0x00
  uint32_t route_points = 0;
  uint64_t link_points = 0;
  uint64_t positions = 0;  // kept, before any capacity applies
  TrackPlan plan;
};

// One record, as listed.
struct RecordEntry {
  uint64_t number = 0;  // from 1
  uint64_t offset = 0;  // of the record's header in the stream
  uint8_t type = 0;
  uint32_t length = 0;                  // of the body
  const RouteSummary* route = nullptr;  // for a route only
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
  uint64_t track_positions = 0;  // that the conversion would write
  uint64_t end = 0;              // bytes up to the end of the end record
};

// Reads a whole GDB stream as the conversion would, up to and including the
// end record, writing nothing. Returns converted when the stream was whole;
// otherwise not_gdb, truncated_or_corrupt or read_error, described in
// `failure`. The records before a failure have been handed to `observer`.
Outcome list_stream(gdb::ByteReader& in, const TrackOptions& options,
                    ListingObserver& observer, ListingTotals& totals,
                    Failure& failure);

}  // namespace convert

#endif  // RTETRK_CONVERT_LISTING_H_

// The tracks that a route becomes, worked out from its counts alone.

#ifndef RTETRK_CONVERT_TRACK_PLAN_H_
#define RTETRK_CONVERT_TRACK_PLAN_H_

#include <cstdint>

#include "convert/track_options.h"

namespace convert {

struct TrackPlan {
  uint64_t tracks = 1;
  // Positions in each track but the last; split routes only.
  uint64_t full_track = 0;
  // Positions in the last (or only) track.
  uint64_t last_track = 0;
  // Link points dropped at the capacity; cut routes only.
  uint64_t dropped = 0;
  // When not 0, the only track is the route's this many positions
  // simplified to the capacity.
  uint64_t simplified_from = 0;

  // Positions in all the tracks together; a split route's tracks repeat
  // the positions where they join.
  uint64_t total_positions() const {
    return full_track * (tracks - 1) + last_track;
  }

  bool operator==(const TrackPlan& other) const {
    return tracks == other.tracks && full_track == other.full_track &&
           last_track == other.last_track && dropped == other.dropped &&
           simplified_from == other.simplified_from;
  }
  bool operator!=(const TrackPlan& other) const { return !(*this == other); }
};

// The tracks of a route with `positions` kept positions (repeats dropped,
// no capacity applied) and `dropped` link points dropped beyond the
// capacity, those that come after the capacity's worth of positions has
// been kept. For a cut route, `positions` may also be counted only up to
// the capacity: the plan is the same.
TrackPlan plan_tracks(uint64_t positions, uint64_t dropped,
                      const TrackOptions& options);

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_PLAN_H_

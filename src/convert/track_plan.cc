#include "convert/track_plan.h"

namespace convert {

TrackPlan plan_tracks(uint64_t positions, uint64_t dropped,
                      const TrackOptions& options) {
  const uint64_t capacity = options.capacity;
  TrackPlan plan;
  plan.last_track = positions;
  if (positions <= capacity && dropped == 0) return plan;
  switch (options.long_route) {
    case LongRoute::cut:
      plan.last_track = capacity;
      plan.dropped = dropped;
      break;
    case LongRoute::split:
      // Each track after the first starts with the last position of the
      // one before, so it adds capacity - 1 positions.
      if (positions > capacity) {
        plan.tracks =
            1 + (positions - capacity + capacity - 2) / (capacity - 1);
        plan.full_track = capacity;
        plan.last_track = positions - (plan.tracks - 1) * (capacity - 1);
      }
      break;
    case LongRoute::simplify:
      if (positions > capacity) {
        plan.last_track = capacity;
        plan.simplified_from = positions;
      }
      break;
  }
  return plan;
}

}  // namespace convert

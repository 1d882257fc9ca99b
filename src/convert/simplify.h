// Shape-keeping reduction of a path to a given number of positions.

#ifndef RTETRK_CONVERT_SIMPLIFY_H_
#define RTETRK_CONVERT_SIMPLIFY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/position.h"
#include "convert/track_observer.h"

namespace convert {

// Removes positions from the path until `capacity` are left (capacity >= 2),
// one at a time. The first and last positions always stay. A leg start (an
// index of `leg_starts`, which holds indices of the path in ascending order,
// repeats allowed) goes only when no other position is left to go. Among the
// positions that may go, the one nearest to the segment between its current
// neighbours goes first, and of equally near ones the one that comes first
// in the path. Distances are squared Euclidean distances to the closed
// segment, compared exactly (segment_distance.h), so a position at the tip of
// an out-and-back run, far from the segment between its neighbours, stays
// while straight runs go. A path of at most `capacity` positions is left as
// it is. The positions removed go to `removed`, when given, in the path's
// order (TrackObserver::positions_removed()), before the path is compacted.
//
// The path is the first `size` positions at `path`, and `size` becomes the
// number kept; the leg starts are `leg_count` at `leg_starts`. False, with
// the path as it was, if memory is short for the simplification's arrays.
bool simplify_path(Position* path, size_t& size, uint32_t capacity,
                   const uint32_t* leg_starts, size_t leg_count,
                   TrackObserver* removed = nullptr);

// The same for a path held in a vector.
bool simplify_path(std::vector<Position>& path, uint32_t capacity,
                   const std::vector<uint32_t>& leg_starts = {},
                   TrackObserver* removed = nullptr);

}  // namespace convert

#endif  // RTETRK_CONVERT_SIMPLIFY_H_

// Shape-keeping reduction of a path to a given number of positions.

#ifndef RTETRK_CONVERT_SIMPLIFY_H_
#define RTETRK_CONVERT_SIMPLIFY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/position.h"
#include "convert/track_observer.h"

namespace convert {

// Reduces the path to `capacity` positions (capacity >= 2) that stay close
// to it. The first and last positions and the leg starts (indices of
// `leg_starts`, ascending, repeats allowed) are forced: they always stay.
// If they alone are more than the capacity, they are what is left, thinned
// by removing the one nearest to the segment between its current
// neighbours, one at a time (the earlier of equally near ones), never the
// first or the last.
//
// Otherwise, with the squared distance of a position from a segment taken
// exactly (segment_distance.h), and a segment within e2 when every position
// it skips is at most e2 from it:
//
// - GREEDY(e2) walks from the first position, each time to the farthest one
//   ahead whose segment is within e2, stopping at each forced position and
//   looking no further ahead than a cap: the larger of 1024 and 8 times
//   ceil((n - 1) / (capacity - 1)), or the least larger cap with which the
//   forced positions can be joined within the capacity.
// - The tolerance E2 is found by trying e2 = 1, 4, 16, ... until the walk
//   keeps at most the capacity, then halving the interval between the last
//   that kept more and the first that fitted until it is at most 1/1024 of
//   its top (or 1) wide; E2 is the smallest that fitted.
// - Its walk is topped up to the capacity by splitting the segment with the
//   farthest position (the earlier segment, then the earlier position, on a
//   tie) at that position, when both halves stay within E2 (others are set
//   aside, and split the same way without that condition when no segment is
//   left).
// - Up to 3 rounds move each kept position that is not forced, in order, to
//   the position within 16 of it between its neighbours that makes the sum
//   of the distances (as segment_distance() computes them) of the positions
//   between those neighbours smallest, when that is smaller than where it is
//   (the first of equal ones); both new segments must stay within the larger
//   of E2 and the result's largest deviation at the round's start.
//
// So a route keeps the tips of its side trips and U-turns and, on the lines
// measured in bench/, stays closer to its path than Douglas-Peucker with the
// same number of positions. Distances are compared exactly and summed in
// doubles the one way, so the result is the same on every machine. A path
// of at most `capacity` positions is left as it is. The positions removed
// go to `removed`, when given, in the path's order
// (TrackObserver::positions_removed()), before the path is compacted.
//
// The path is the first `size` positions at `path`, and `size` becomes the
// number kept; the leg starts are `leg_count` at `leg_starts`. False, with
// the path as it was, if memory is short for the simplification's arrays,
// which take O(n) memory.
bool simplify_path(Position* path, size_t& size, uint32_t capacity,
                   const uint32_t* leg_starts, size_t leg_count,
                   TrackObserver* removed = nullptr);

// The same for a path held in a vector.
bool simplify_path(std::vector<Position>& path, uint32_t capacity,
                   const std::vector<uint32_t>& leg_starts = {},
                   TrackObserver* removed = nullptr);

}  // namespace convert

#endif  // RTETRK_CONVERT_SIMPLIFY_H_

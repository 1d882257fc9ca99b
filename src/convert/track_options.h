// What the conversion makes of a route: the track capacity, and what becomes
// of a route with more positions than a track holds.

#ifndef RTETRK_CONVERT_TRACK_OPTIONS_H_
#define RTETRK_CONVERT_TRACK_OPTIONS_H_

#include <cstdint>

namespace convert {

constexpr uint32_t DEFAULT_TRACK_CAPACITY = 10000;
constexpr uint32_t MIN_TRACK_CAPACITY = 2;
constexpr uint32_t MAX_TRACK_CAPACITY = 1000000;

// What becomes of a route with more kept positions than the capacity.
enum class LongRoute {
  cut,       // one track of the first positions; the rest are dropped
  split,     // several tracks, each starting where the one before ended
  simplify,  // one track of the capacity that keeps the route's shape
};

struct TrackOptions {
  uint32_t capacity = DEFAULT_TRACK_CAPACITY;  // MIN_ to MAX_TRACK_CAPACITY
  LongRoute long_route = LongRoute::cut;
  bool keep_routes = false;  // copy each route before its track records
};

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_OPTIONS_H_

// What the conversion tells while it runs, besides its result.

#ifndef RTETRK_CONVERT_TRACK_OBSERVER_H_
#define RTETRK_CONVERT_TRACK_OBSERVER_H_

#include <cstdint>
#include <string_view>

namespace convert {

// Receives the events of a conversion as they happen. The base class ignores
// them all: pass one where nothing is to be told.
class TrackObserver {
 public:
  virtual ~TrackObserver() = default;

  // `count` more link points of the route being read were dropped because
  // its track was full (a cut route): one event for each, told in runs.
  virtual void link_points_dropped(uint64_t count) { (void)count; }

  // The track of route `name` (without its 0x00) has been written, cut at
  // the capacity with `dropped` link points dropped in all. `name` is lent
  // for the call only.
  virtual void route_cut(std::string_view name, uint64_t dropped) {
    (void)name;
    (void)dropped;
  }
};

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_OBSERVER_H_

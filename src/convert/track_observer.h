// What the conversion tells while it runs, besides its result.

#ifndef RTETRK_CONVERT_TRACK_OBSERVER_H_
#define RTETRK_CONVERT_TRACK_OBSERVER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/position.h"
#include "convert/route_reader.h"
#include "convert/track_plan.h"

namespace convert {

// What became of one route, told once its tracks are written. The names
// are lent for the call only.
struct RouteOutcome {
  std::string_view name;     // the route's, without its 0x00
  uint64_t link_points = 0;  // read, repeats included
  // Kept, repeats dropped: for a cut route up to the capacity, for a
  // simplified one before it was simplified.
  uint64_t positions = 0;
  TrackPlan tracks;  // the tracks written
  // A cut route: the route point (from 1) whose link points were the first
  // to be dropped, and its name's first bytes (ROUTE_POINT_NAME_BYTES) and
  // whole length; 0 where route points were not followed
  // (TrackObserver::wants_route_points()).
  uint32_t cut_at = 0;
  std::string_view cut_at_name;
  uint64_t cut_at_name_bytes = 0;
  // A simplified route: how many positions began a route point (its leg
  // starts), and how many of them had to go too.
  uint64_t leg_starts = 0;
  uint64_t leg_starts_removed = 0;
  bool route_kept = false;  // the route record stays before its tracks
};

// Receives the events of a conversion as they happen. The base class ignores
// them all: pass one where nothing is to be told.
class TrackObserver {
 public:
  virtual ~TrackObserver() = default;

  // Whether a cut route is to say from which route point on its link points
  // were dropped: following the route points costs a little time on routes
  // with few link points to a route point.
  virtual bool wants_route_points() const { return false; }

  // `count` more link points of the route being read were dropped because
  // its track was full (a cut route): one event for each, told in runs.
  virtual void link_points_dropped(uint64_t count) { (void)count; }

  // A route's tracks have been written.
  virtual void route_done(const RouteOutcome& route) { (void)route; }

  // Whether the geometry events below are to be told: a drawing needs them,
  // and nothing else pays for them. Asked once, when a conversion starts.
  virtual bool wants_geometry() const { return false; }

  // Geometry: a route begins. Then, as it is read, its link points in runs
  // and where each route point begins; then, once it is read, the positions
  // that simplifying it removed, and its tracks as they are written (a
  // split route's also while it is read); then route_done(). A route that
  // fails is not done: the next route_begun() starts afresh. Positions and
  // names are lent for the call only.
  virtual void route_begun() {}
  // The next `count` link points of the route, in stored order, repeats
  // included. Those from `beyond` on (beyond <= count) are dropped beyond
  // the capacity of a cut route: its track ended before them.
  virtual void link_points(const Position* positions, size_t count,
                           size_t beyond) {
    (void)positions;
    (void)count;
    (void)beyond;
  }
  // A route point begins: the next link point told is its first.
  virtual void route_point_begun(const RoutePointStart& start) { (void)start; }
  // Positions that simplifying the route removed from its kept positions,
  // in the route's order, in runs.
  virtual void positions_removed(const Position* positions, size_t count) {
    (void)positions;
    (void)count;
  }
  // A track of the route has been written with these positions. A split
  // route's tracks come in order, each but the first starting with the last
  // position of the one before.
  virtual void track_written(const Position* positions, size_t count) {
    (void)positions;
    (void)count;
  }
};

// Hands every event to two observers, `first` before `second`: the
// messages of a conversion and its drawing, say. Asks for what either wants.
class ObserverTee : public TrackObserver {
 public:
  ObserverTee(TrackObserver& first, TrackObserver& second)
      : first_(first), second_(second) {}

  bool wants_route_points() const override {
    return first_.wants_route_points() || second_.wants_route_points();
  }
  void link_points_dropped(uint64_t count) override {
    first_.link_points_dropped(count);
    second_.link_points_dropped(count);
  }
  void route_done(const RouteOutcome& route) override {
    first_.route_done(route);
    second_.route_done(route);
  }
  bool wants_geometry() const override {
    return first_.wants_geometry() || second_.wants_geometry();
  }
  void route_begun() override {
    first_.route_begun();
    second_.route_begun();
  }
  void link_points(const Position* positions, size_t count,
                   size_t beyond) override {
    first_.link_points(positions, count, beyond);
    second_.link_points(positions, count, beyond);
  }
  void route_point_begun(const RoutePointStart& start) override {
    first_.route_point_begun(start);
    second_.route_point_begun(start);
  }
  void positions_removed(const Position* positions, size_t count) override {
    first_.positions_removed(positions, count);
    second_.positions_removed(positions, count);
  }
  void track_written(const Position* positions, size_t count) override {
    first_.track_written(positions, count);
    second_.track_written(positions, count);
  }

 private:
  TrackObserver& first_;
  TrackObserver& second_;
};

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_OBSERVER_H_

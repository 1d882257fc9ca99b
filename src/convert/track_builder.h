// Building the tracks that replace a route.
//
// A route's track holds the positions that the keep rule (keep_rule.h)
// keeps of its link points, at most the track capacity (unless chosen,
// DEFAULT_TRACK_CAPACITY) of them. A route with more kept positions than
// the capacity is cut at the capacity, or, as chosen in the TrackOptions,
// split into several connected tracks or simplified into one track of the
// capacity.
//
// A simplified route keeps its leg starts longest (simplify.h): the leg
// start of a route point is the kept position that its first link point
// became, that position itself or, when it repeated the position before it
// and was dropped, that earlier one.

#ifndef RTETRK_CONVERT_TRACK_BUILDER_H_
#define RTETRK_CONVERT_TRACK_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/checked_array.h"
#include "convert/keep_rule.h"
#include "convert/position.h"
#include "convert/result.h"
#include "convert/route_reader.h"
#include "convert/track_observer.h"
#include "convert/track_options.h"
#include "convert/track_plan.h"
#include "gdb/preamble.h"
#include "io/byte_writer.h"

namespace convert {

// Takes one route at a time from the route reader and writes its track
// records.
//
// When cutting, each link point that finds the track full is dropped and
// told to the observer, and once the track is written the route is told as
// cut. A split route's track k (from 2) is named "<name> #k" and starts with
// the last position of track k - 1. Unless the route record itself is being
// copied to the same output (keep_routes), a split route's tracks are
// written as they fill, so that only one track's positions are held at a
// time; otherwise every kept position is held until finish_route().
//
// Where plan checks are built in (debug builds and tests), finish_route()
// checks that the tracks written are those that plan_tracks() makes of the
// route's counts, which is how the listing describes them.
class TrackBuilder : public RouteConsumer {
 public:
  // Does not own `out` or `observer`, which must outlive the builder.
  TrackBuilder(io::ByteWriter& out, gdb::GdbVersion version,
               const TrackOptions& options, TrackObserver& observer);

  TrackBuilder(const TrackBuilder&) = delete;
  TrackBuilder& operator=(const TrackBuilder&) = delete;

  void begin_route() override;
  void add_name(std::string_view part) override;
  void add_positions(const Position* positions, size_t count) override;
  // A simplified route needs to know where its route points begin, a cut
  // one where the observer asks from which route point on it is cut, and
  // any route where the observer takes its geometry.
  bool wants_route_points() const override {
    return options_.long_route == LongRoute::simplify || geometry_ ||
           (options_.long_route == LongRoute::cut &&
            observer_.wants_route_points());
  }
  void begin_route_point(const RoutePointStart& start) override;

  // Writes the track records of the route not yet written. ok, or why it
  // could not: track_too_long if a track could not be framed (its length
  // would not fit 32 bits; the tracks before it are written), out_of_memory
  // if memory was short for the route's name, its positions or their
  // simplification.
  Status finish_route();

  const TrackOptions& options() const { return options_; }
  gdb::GdbVersion version() const { return version_; }

  // Of the current route: the link points dropped beyond the capacity
  // (keep_rule.h), and the number of kept positions held now.
  uint64_t dropped() const { return rule_.dropped(); }
  size_t held() const { return held_; }

 private:
  // Makes the store hold at least `slots` positions; false if memory is
  // short.
  bool reserve_slots(size_t slots);
  bool write_full_tracks();
  bool write_track(const Position* positions, uint32_t count);
  // Checks the tracks written for the route against its plan.
  void check_plan() const;
  // Tells the observer what became of the route.
  void tell_route_done(uint64_t positions);

  io::ByteWriter& out_;
  const gdb::GdbVersion version_;
  const TrackOptions options_;
  TrackObserver& observer_;
  // Whether a split route's full tracks are written while it is read.
  const bool write_while_reading_;
  // Whether the observer is told the geometry events.
  const bool geometry_;

  KeepRule rule_;
  CheckedArray<char> name_;   // the route's, without its 0x00
  uint64_t link_points_ = 0;  // of this route, read so far
  // The route point being read (when followed), and for a cut route the
  // one whose link points were the first dropped.
  uint32_t route_point_ = 0;
  std::string route_point_name_;
  uint64_t route_point_name_bytes_ = 0;
  uint32_t cut_at_ = 0;
  std::string cut_at_name_;
  uint64_t cut_at_name_bytes_ = 0;
  // The first held_ slots are the kept positions not yet written.
  CheckedArray<Position> store_;
  size_t held_ = 0;
  TrackPlan written_;      // of this route, as far as written
  bool too_long_ = false;  // a track of this route could not be framed
  // Memory was short for this route: nothing more of it is kept.
  bool out_of_memory_ = false;
  // When simplifying: the indices in the store of the route's leg starts,
  // ascending and each once, and whether a route point has begun whose first
  // link point has not come yet.
  CheckedArray<uint32_t> leg_starts_;
  bool leg_start_next_ = false;
};

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_BUILDER_H_

// Building the tracks that replace a route.
//
// A route's track holds the positions of the route's link points, in stored
// order, with consecutive repeats dropped and at most the track capacity
// (MAX_TRACK_POINTS unless chosen) kept. A route with more kept positions
// than the capacity is cut at the capacity, or, as chosen in the
// TrackOptions, split into several connected tracks or simplified into one
// track of the capacity.

#ifndef RTETRK_CONVERT_TRACK_BUILDER_H_
#define RTETRK_CONVERT_TRACK_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/position.h"
#include "convert/route_reader.h"
#include "gdb/byte_writer.h"
#include "gdb/preamble.h"

namespace convert {

constexpr uint32_t MAX_TRACK_POINTS = 10000;
constexpr uint32_t MIN_TRACK_CAPACITY = 2;
constexpr uint32_t MAX_TRACK_CAPACITY = 1000000;

constexpr char ROUTE_POINT_LIMIT_MESSAGE[] =
    "Route point limit reached - track truncated!\n";

// What becomes of a route with more kept positions than the capacity.
enum class LongRoute {
  cut,       // one track of the first positions, with the limit message
  split,     // several tracks, each starting where the one before ended
  simplify,  // one track of the capacity that keeps the route's shape
};

struct TrackOptions {
  uint32_t capacity = MAX_TRACK_POINTS;  // MIN_ to MAX_TRACK_CAPACITY
  LongRoute long_route = LongRoute::cut;
  bool keep_routes = false;  // copy each route before its track records
};

// Takes one route at a time from the route reader and writes its track
// records.
//
// A position that repeats the last kept one is dropped. When cutting, a
// position that finds the track full is dropped with the limit message,
// whether or not it repeats. A split route's track k (from 2) is named
// "<name> #k" and starts with the last position of track k - 1. Unless the
// route record itself is being copied to the same output (keep_routes), a
// split route's tracks are written as they fill, so that only one track's
// positions are held at a time; otherwise every kept position is held until
// finish_route().
class TrackBuilder : public RouteConsumer {
 public:
  // Does not own `out` or `messages`, which must outlive the builder. With
  // no `messages`, the limit message is not printed.
  TrackBuilder(gdb::ByteWriter& out, gdb::GdbVersion version,
               const TrackOptions& options, std::ostream* messages);

  TrackBuilder(const TrackBuilder&) = delete;
  TrackBuilder& operator=(const TrackBuilder&) = delete;

  // Starts a new route; nothing of the route before carries over.
  void begin_route(std::string_view name) override;
  void add_positions(const Position* positions, size_t count) override;

  // Writes the track records of the route not yet written. False if a
  // track could not be framed (its length would not fit 32 bits); the
  // tracks before it are written.
  bool finish_route();

  const TrackOptions& options() const { return options_; }
  gdb::GdbVersion version() const { return version_; }

  // Of the current route: the link points dropped at the capacity (cut
  // only), and the number of kept positions held now.
  uint64_t dropped() const { return dropped_; }
  const std::string& name() const { return name_; }
  size_t held() const { return held_; }

 private:
  // Makes the store hold at least `slots` positions.
  void reserve_slots(size_t slots);
  void add_beyond_capacity(const Position* positions, size_t count);
  bool write_full_tracks();
  bool write_split_track(const Position* positions, uint32_t count);

  gdb::ByteWriter& out_;
  const gdb::GdbVersion version_;
  const TrackOptions options_;
  std::ostream* const messages_;
  // Whether a split route's full tracks are written while it is read.
  const bool write_while_reading_;

  std::string name_;  // the route's, without its 0x00
  // The first held_ slots are the kept positions not yet written.
  std::vector<Position> store_;
  size_t held_ = 0;
  uint32_t tracks_written_ = 0;  // of this route
  uint64_t dropped_ = 0;
  bool too_long_ = false;  // a track of this route could not be framed
};

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_BUILDER_H_

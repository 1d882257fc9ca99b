#include "convert/track_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "convert/simplify.h"
#include "convert/track_record.h"

namespace convert {

namespace {

// Room reserved up front: a full track of the default capacity and more.
// Memory is touched only as a route fills it, and a larger capacity grows
// the store as a route needs.
constexpr size_t MAX_INITIAL_STORE = 16 * 1024;
// Slots made at first, before any route needs them.
constexpr size_t FIRST_SLOTS = 256;

// What follows a route's name in the name of its track number `number`,
// counted from 1: nothing for the first, " #<number>" for the others.
std::string split_track_suffix(uint64_t number) {
  if (number == 1) return {};
  return " #" + std::to_string(number);
}

}  // namespace

TrackBuilder::TrackBuilder(io::ByteWriter& out, gdb::GdbVersion version,
                           const TrackOptions& options, TrackObserver& observer)
    : out_(out),
      version_(version),
      options_(options),
      observer_(observer),
      write_while_reading_(options.long_route == LongRoute::split &&
                           !options.keep_routes),
      geometry_(observer.wants_geometry()),
      rule_(options.capacity) {
  // Room for a full track and a run of positions past it.
  const size_t room = std::min<size_t>(size_t{options.capacity} + POSITION_RUN,
                                       MAX_INITIAL_STORE);
  // Without it, the store grows as a route needs, or the route fails.
  if (store_.reserve(room)) store_.resize(std::min(room, FIRST_SLOTS));
}

bool TrackBuilder::reserve_slots(size_t slots) {
  if (slots <= store_.size()) return true;
  // The store doubles, but not past the room reserved while that suffices.
  size_t size = std::max(slots, 2 * store_.size());
  if (slots <= store_.capacity()) size = std::min(size, store_.capacity());
  // Where doubling is too much, what the route needs may still be had.
  if (store_.resize(size) || store_.resize(slots)) return true;
  out_of_memory_ = true;
  return false;
}

void TrackBuilder::begin_route() {
  rule_.begin_route();
  name_.clear();
  held_ = 0;
  written_ = TrackPlan{};
  written_.tracks = 0;
  too_long_ = false;
  out_of_memory_ = false;
  leg_starts_.clear();
  leg_start_next_ = false;
  link_points_ = 0;
  route_point_ = 0;
  cut_at_ = 0;
  if (geometry_) observer_.route_begun();
}

void TrackBuilder::begin_route_point(const RoutePointStart& start) {
  leg_start_next_ = true;
  route_point_ = start.number;
  // Kept in a string that keeps its room: no allocation per route point.
  route_point_name_.assign(start.name);
  route_point_name_bytes_ = start.name_bytes;
  if (geometry_) observer_.route_point_begun(start);
}

void TrackBuilder::add_name(std::string_view part) {
  if (!out_of_memory_ && !name_.append(part.data(), part.size())) {
    out_of_memory_ = true;
  }
}

void TrackBuilder::add_positions(const Position* positions, size_t count) {
  link_points_ += count;
  if (out_of_memory_) return;
  if (options_.long_route == LongRoute::cut) {
    if (!reserve_slots(held_ + static_cast<size_t>(
                                   std::min<uint64_t>(count, rule_.room())))) {
      return;
    }
    size_t taken;
    held_ += rule_.keep_until_full(positions, count, &store_[held_], taken);
    if (geometry_) observer_.link_points(positions, count, taken);
    if (taken != count) {
      if (rule_.dropped() == 0) {
        // The first link point dropped: the track ends here.
        cut_at_ = route_point_;
        cut_at_name_ = route_point_name_;
        cut_at_name_bytes_ = route_point_name_bytes_;
      }
      rule_.drop(count - taken);
      observer_.link_points_dropped(count - taken);
    }
    return;
  }
  if (geometry_) observer_.link_points(positions, count, count);
  if (!reserve_slots(held_ + count)) return;
  if (leg_start_next_ && count != 0) {
    // Nothing of a simplified route is written while it is read, so the
    // store holds every position kept so far. The first link point of the
    // route point becomes the next one, unless it repeats the last.
    size_t leg_start = held_;
    if (held_ != 0 && store_[held_ - 1] == positions[0]) --leg_start;
    if ((leg_starts_.empty() || leg_starts_.back() != leg_start) &&
        !leg_starts_.push_back(static_cast<uint32_t>(leg_start))) {
      out_of_memory_ = true;
      return;
    }
    leg_start_next_ = false;
  }
  held_ += rule_.keep(positions, count, &store_[held_]);
  if (write_while_reading_ && held_ > options_.capacity &&
      !write_full_tracks()) {
    too_long_ = true;
  }
}

bool TrackBuilder::write_track(const Position* positions, uint32_t count) {
  // Every track but the last of a split route is full; what it held is
  // kept as the full size, so that the plan check sees any that was not.
  if (written_.tracks != 0) {
    if (written_.tracks == 1) written_.full_track = written_.last_track;
    if (written_.last_track != written_.full_track) written_.full_track = 0;
  }
  ++written_.tracks;
  written_.last_track = count;
  const std::string_view name(name_.data(), name_.size());
  if (geometry_) observer_.track_written(positions, count);
  if (options_.long_route == LongRoute::split) {
    return write_track_record(out_, name, positions, count, version_,
                              split_track_suffix(written_.tracks));
  }
  return write_track_record(out_, name, positions, count, version_);
}

// Writes full tracks while more positions are held than one track holds.
// Each next track starts with the last position of the one before, which
// stays held with what has not been written.
bool TrackBuilder::write_full_tracks() {
  const uint32_t capacity = options_.capacity;
  size_t first = 0;
  bool ok = true;
  while (ok && held_ - first > capacity) {
    ok = write_track(&store_[first], capacity);
    first += capacity - 1;
  }
  std::copy(store_.data() + first, store_.data() + held_, store_.data());
  held_ -= first;
  return ok;
}

Status TrackBuilder::finish_route() {
  if (out_of_memory_) return Status::out_of_memory;
  if (too_long_) return Status::track_too_long;
  uint64_t positions = rule_.kept();
  switch (options_.long_route) {
    case LongRoute::split:
      if (!write_full_tracks()) return Status::track_too_long;
      break;
    case LongRoute::simplify:
      positions = held_;
      if (held_ > options_.capacity) written_.simplified_from = held_;
      if (!simplify_path(store_.data(), held_, options_.capacity,
                         leg_starts_.data(), leg_starts_.size(),
                         geometry_ ? &observer_ : nullptr)) {
        return Status::out_of_memory;
      }
      break;
    case LongRoute::cut:
      written_.dropped = rule_.dropped();
      break;
  }
  if (!write_track(store_.data(), static_cast<uint32_t>(held_))) {
    return Status::track_too_long;
  }
  check_plan();
  tell_route_done(positions);
  return Status::ok;
}

void TrackBuilder::tell_route_done(uint64_t positions) {
  RouteOutcome route;
  route.name = std::string_view(name_.data(), name_.size());
  route.link_points = link_points_;
  route.positions = positions;
  route.tracks = written_;
  if (written_.dropped != 0) {
    route.cut_at = cut_at_;
    route.cut_at_name = cut_at_name_;
    route.cut_at_name_bytes = cut_at_name_bytes_;
  }
  if (written_.simplified_from != 0) {
    // The path's ends always stay, and the leg starts go only when nothing
    // else is left to go: as many of them go as the capacity lacks to keep
    // them and the ends.
    uint64_t kept_for_sure = leg_starts_.size();
    if (leg_starts_.empty() || leg_starts_[0] != 0) ++kept_for_sure;
    if (leg_starts_.empty() || leg_starts_.back() != positions - 1) {
      ++kept_for_sure;
    }
    route.leg_starts = leg_starts_.size();
    if (kept_for_sure > options_.capacity) {
      route.leg_starts_removed = kept_for_sure - options_.capacity;
    }
  }
  route.route_kept = options_.keep_routes;
  observer_.route_done(route);
}

void TrackBuilder::check_plan() const {
#ifdef RTETRK_CHECK_PLANS
  const TrackPlan planned =
      plan_tracks(rule_.kept(), rule_.dropped(), options_);
  if (written_ != planned) {
    std::fprintf(stderr,
                 "rtetrk: internal error: route \"%.*s\" became %llu tracks "
                 "(%llu, last %llu) where its plan has %llu (%llu, last "
                 "%llu)\n",
                 static_cast<int>(name_.size()), name_.data(),
                 static_cast<unsigned long long>(written_.tracks),
                 static_cast<unsigned long long>(written_.full_track),
                 static_cast<unsigned long long>(written_.last_track),
                 static_cast<unsigned long long>(planned.tracks),
                 static_cast<unsigned long long>(planned.full_track),
                 static_cast<unsigned long long>(planned.last_track));
    std::abort();
  }
#endif
}

}  // namespace convert

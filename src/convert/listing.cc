#include "convert/listing.h"

#include "convert/record_walk.h"
#include "convert/route_reader.h"
#include "gdb/record.h"

namespace convert {

namespace {

// Counts a route's kept positions the way the track builder keeps them.
class RouteTally : public RouteConsumer {
 public:
  explicit RouteTally(uint32_t capacity) : capacity_(capacity) {}

  void begin_route(std::string_view name) override {
    name_.assign(name.data(), name.size());
    positions_ = 0;
    beyond_ = 0;
  }

  void add_positions(const Position* positions, size_t count) override {
    for (const Position* next = positions; next != positions + count; ++next) {
      // A cut track drops every link point, repeat or not, that finds it
      // full.
      if (positions_ >= capacity_) ++beyond_;
      if (positions_ == 0 || *next != last_) ++positions_;
      last_ = *next;
    }
  }

  std::string& name() { return name_; }
  uint64_t positions() const { return positions_; }
  uint64_t beyond() const { return beyond_; }

 private:
  const uint64_t capacity_;
  std::string name_;
  uint64_t positions_ = 0;
  uint64_t beyond_ = 0;
  Position last_;
};

}  // namespace

TrackPlan plan_tracks(uint64_t positions, uint64_t beyond,
                      const TrackOptions& options) {
  const uint64_t capacity = options.capacity;
  TrackPlan plan;
  plan.last_track = positions;
  if (positions <= capacity && beyond == 0) return plan;
  switch (options.long_route) {
    case LongRoute::cut:
      plan.last_track = capacity;
      plan.dropped = beyond;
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

Outcome list_stream(gdb::ByteReader& in, const TrackOptions& options,
                    ListingObserver& observer, ListingTotals& totals,
                    Failure& failure) {
  totals = ListingTotals{};
  Outcome outcome =
      preamble_outcome(gdb::check_preamble(in, totals.version), in, failure);
  failure.version = totals.version;
  if (outcome != Outcome::converted) return outcome;
  observer.begin(totals.version);

  RouteTally tally(options.capacity);
  RouteSummary route;
  outcome = walk_records(
      in, failure,
      [&](const gdb::RecordHeader& header, uint64_t number, uint64_t offset) {
        RecordEntry entry{number, offset, header.type, header.length, nullptr};
        if (header.type == gdb::ROUTE_RECORD) {
          RouteCounts counts;
          if (!read_route(in, header.length, totals.version, tally, counts)) {
            return outcome_of_read(in);
          }
          route.name.swap(tally.name());
          route.route_points = counts.route_points;
          route.link_points = counts.link_points;
          route.positions = tally.positions();
          route.plan = plan_tracks(tally.positions(), tally.beyond(), options);
          entry.route = &route;
          ++totals.routes;
          totals.track_positions += route.plan.total_positions();
        } else if (!in.skip(header.length)) {
          return outcome_of_read(in);
        }
        ++totals.records;
        ++totals.by_type[header.type];
        observer.record(entry);
        return Outcome::converted;
      });
  totals.end = in.position();
  return outcome;
}

}  // namespace convert

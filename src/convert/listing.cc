/*
 * Lists a GDB stream without writing anything. After the preamble check, each record goes to the
 * observer with a summary: routes are counted by RouteTally under the keep rule, tracks are read
 * for their name and count, and anything else is skipped. The tally and the summaries are reused,
 * so an entry holds only the current record.
 */
#include "convert/listing.h"

#include <algorithm>
#include <string_view>

#include "convert/keep_rule.h"
#include "convert/record_walk.h"
#include "convert/route_reader.h"
#include "convert/track_record.h"
#include "gdb/record.h"

namespace convert {

namespace {

// Counts a route's kept positions by the rule that the track builder keeps
// them by, and keeps the first bytes of its name.
class RouteTally : public RouteConsumer {
 public:
  explicit RouteTally(uint32_t capacity) : rule_(capacity) {}

  void begin_route() override {
    rule_.begin_route();
    name_.clear();
    name_bytes_ = 0;
  }

  // The whole length is counted but only the first LISTED_NAME_BYTES are kept; parts of 150 and
  // 100 bytes count 250 and keep 150 plus 50.
  void add_name(std::string_view part) override {
    name_bytes_ += part.size();
    if (name_.size() < LISTED_NAME_BYTES) {
      name_.append(part.substr(0, LISTED_NAME_BYTES - name_.size()));
    }
  }

  void add_positions(const Position* positions, size_t count) override {
    // The reader hands over runs of up to POSITION_RUN.
    Position kept[POSITION_RUN];
    // Each call is capped at POSITION_RUN so the stack buffer has room for whatever keep() writes;
    // the kept positions are discarded, and only the rule's counts matter.
    for (size_t done = 0; done < count; done += POSITION_RUN) {
      rule_.keep(positions + done, std::min(count - done, POSITION_RUN), kept);
    }
  }

  // Where a route point begins changes nothing that the listing counts.
  bool wants_route_points() const override { return false; }
  void begin_route_point(const RoutePointStart&) override {}

  std::string& name() { return name_; }
  uint64_t name_bytes() const { return name_bytes_; }
  const KeepRule& rule() const { return rule_; }

 private:
  KeepRule rule_;
  std::string name_;
  uint64_t name_bytes_ = 0;
};

}  // namespace

Result list_stream(io::ByteReader& in, const TrackOptions& options,
                   ListingObserver& observer, ListingTotals& totals) {
  // Totals are reset first, so a failed listing reports only what was read this time.
  totals = ListingTotals{};
  Result result;
  const gdb::PreambleStatus preamble = gdb::check_preamble(in, totals.version);
  result.status = preamble_status(preamble, totals.version, in, result.failure);
  if (!result.ok()) return result;
  observer.begin(totals.version);

  RouteTally tally(options.capacity);
  RouteSummary route;
  TrackBody body;
  TrackSummary track;
  result.status = walk_records(
      in, result.failure,
      [&](const gdb::RecordHeader& header, uint64_t number, uint64_t offset) {
        RecordEntry entry{number,        offset,  header.type,
                          header.length, nullptr, nullptr};
        if (header.type == gdb::ROUTE_RECORD) {
          RouteCounts counts;
          if (!read_route(in, header.length, totals.version, tally, &counts)) {
            return status_of_read(in);
          }
          // Swapping hands the name over without a copy; the tally gets back the previous route's
          // string.
          route.name.swap(tally.name());
          route.name_bytes = tally.name_bytes();
          route.route_points = counts.route_points;
          route.link_points = counts.link_points;
          route.positions = tally.rule().kept();
          // The plan comes from counts alone: the kept positions and the link points dropped
          // beyond the capacity.
          route.plan =
              plan_tracks(tally.rule().kept(), tally.rule().dropped(), options);
          entry.route = &route;
          ++totals.routes;
          totals.converted_tracks += route.plan.tracks;
          totals.converted_positions += route.plan.total_positions();
        } else if (header.type == gdb::TRACK_RECORD) {
          if (!read_track_body(in, header.length, totals.version,
                               LISTED_NAME_BYTES, body)) {
            return status_of_read(in);
          }
          ++totals.tracks;
          if (body.this_layout) {
            track.name.swap(body.name);
            track.name_bytes = body.name_bytes;
            track.positions = body.count;
            entry.track = &track;
            totals.track_points += track.positions;
          } else {
            // A track of another layout is counted but gets no summary, so its entry's track stays
            // null.
            ++totals.other_layout_tracks;
          }
        } else if (!in.skip(header.length)) {
          return status_of_read(in);
        }
        ++totals.records;
        ++totals.by_type[header.type];
        observer.record(entry);
        return Status::ok;
      });
  // Set after a failure too, where it marks the position at which reading stopped.
  totals.end = in.position();
  return result;
}

}  // namespace convert

#include "convert/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/conversion.h"
#include "gdb/le.h"
#include "support/streams.h"

namespace convert {
namespace {

using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::LinkPoint;

// Keeps the route summaries it is shown.
class Collector : public ListingObserver {
 public:
  void begin(gdb::GdbVersion v) override { version = v; }
  void record(const RecordEntry& entry) override {
    types += static_cast<char>(entry.type);
    offsets.push_back(entry.offset);
    if (entry.route) routes.push_back(*entry.route);
  }

  gdb::GdbVersion version = 0;
  std::string types;
  std::vector<uint64_t> offsets;
  std::vector<RouteSummary> routes;
};

// Counts the link points that a conversion drops.
class DropCounter : public TrackObserver {
 public:
  void link_points_dropped(uint64_t count) override { dropped += count; }
  uint64_t dropped = 0;
};

// The point counts of the track records in a converted file.
std::vector<uint32_t> track_sizes(const Bytes& file) {
  std::vector<uint32_t> sizes;
  size_t at = gdbtest::preamble('k').size();
  while (at + 5 <= file.size()) {
    uint32_t length = gdb::decode_u32le(&file[at]);
    if (file[at + 4] == 'T') {
      size_t name_end = at + 5;
      while (file[name_end] != 0) ++name_end;
      sizes.push_back(gdb::decode_u32le(&file[name_end + 1 + 5]));
    }
    at += 5 + length;
  }
  return sizes;
}

// Link points at (x, 0) for each x.
std::vector<LinkPoint> at_x(const std::vector<uint32_t>& xs) {
  std::vector<LinkPoint> links;
  for (uint32_t x : xs) links.push_back({x, 0, static_cast<uint8_t>(x % 2)});
  return links;
}

TEST(Listing, AgreesWithTheConversionAtTheCapacitysEdges) {
  struct Case {
    const char* what;
    uint32_t capacity;
    LongRoute long_route;
    std::vector<uint32_t> xs;
    TrackPlan plan;  // tracks, full track, last track, dropped, simplified
  };
  const LongRoute cut = LongRoute::cut;
  const LongRoute split = LongRoute::split;
  const LongRoute simplify = LongRoute::simplify;
  const Case cases[] = {
      {"empty", 4, cut, {}, {1, 0, 0, 0, 0}},
      {"cut C - 1", 4, cut, {0, 1, 2}, {1, 0, 3, 0, 0}},
      {"cut C", 4, cut, {0, 1, 2, 3}, {1, 0, 4, 0, 0}},
      {"cut C + 1", 4, cut, {0, 1, 2, 3, 4}, {1, 0, 4, 1, 0}},
      {"cut, repeats past the edge are dropped too",
       4,
       cut,
       {0, 1, 2, 3, 3, 3},
       {1, 0, 4, 2, 0}},
      {"cut, a repeat before the edge is not",
       4,
       cut,
       {0, 1, 1, 2, 3, 4},
       {1, 0, 4, 1, 0}},
      {"split C", 4, split, {0, 1, 2, 3, 3}, {1, 0, 4, 0, 0}},
      {"split C + 1, a repeat at the seam",
       4,
       split,
       {0, 1, 2, 3, 3, 4},
       {2, 4, 2, 0, 0}},
      {"split, second track filled exactly",
       4,
       split,
       {0, 1, 2, 3, 4, 5, 6},
       {2, 4, 4, 0, 0}},
      {"split, one more starts a third",
       4,
       split,
       {0, 1, 2, 3, 4, 5, 6, 7},
       {3, 4, 2, 0, 0}},
      {"split at capacity 2", 2, split, {0, 1, 2, 3, 4}, {4, 2, 2, 0, 0}},
      {"cut at capacity 2", 2, cut, {0, 1, 2, 3, 4}, {1, 0, 2, 3, 0}},
      {"simplify C", 4, simplify, {0, 1, 2, 3}, {1, 0, 4, 0, 0}},
      {"simplify C + 1", 4, simplify, {0, 1, 2, 3, 4}, {1, 0, 4, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackOptions options;
    options.capacity = c.capacity;
    options.long_route = c.long_route;
    Bytes file = Builder()
                     .bytes(gdbtest::preamble('k'))
                     .record('W', {1, 2, 3})
                     .record('R', gdbtest::route_body('k', "Way",
                                                      {{"P", at_x(c.xs), 0}}))
                     .record('V', {0})
                     .build();

    gdbtest::Streams listed(file, 7);
    Collector collector;
    ListingTotals totals;
    ASSERT_TRUE(list_stream(listed.in, options, collector, totals).ok());
    ASSERT_EQ(collector.routes.size(), 1u);
    const RouteSummary& route = collector.routes[0];
    EXPECT_EQ(route.name, "Way");
    EXPECT_EQ(route.link_points, c.xs.size());
    const TrackPlan& plan = route.plan;
    EXPECT_EQ(plan.tracks, c.plan.tracks);
    EXPECT_EQ(plan.full_track, c.plan.full_track);
    EXPECT_EQ(plan.last_track, c.plan.last_track);
    EXPECT_EQ(plan.dropped, c.plan.dropped);
    EXPECT_EQ(plan.simplified_from, c.plan.simplified_from);

    // The conversion writes exactly the tracks that the listing says.
    gdbtest::Streams converted(file);
    DropCounter told;
    ASSERT_TRUE(
        convert_stream(converted.in, converted.out, options, told).ok());
    std::vector<uint32_t> expected(plan.tracks - 1,
                                   static_cast<uint32_t>(plan.full_track));
    expected.push_back(static_cast<uint32_t>(plan.last_track));
    EXPECT_EQ(track_sizes(converted.output()), expected);
    EXPECT_EQ(told.dropped, plan.dropped);
    EXPECT_EQ(totals.track_positions, plan.total_positions());
  }
}

TEST(Listing, CountsRecordsAndStopsAtTheEndRecord) {
  Bytes routes = gdbtest::route_body(
      'l', "R", {{"A", at_x({1, 1, 2}), 0}, {"B", {}, 0}, {"C", at_x({9}), 0}});
  Bytes file = Builder()
                   .bytes(gdbtest::preamble('l'))
                   .record('W', {})
                   .record('R', routes)
                   .record('\x01', {7, 7})
                   .record('V', {0})
                   .record('R', {0xFF})  // after the end: never read
                   .build();
  gdbtest::Streams s(file, 3);
  Collector collector;
  ListingTotals totals;
  ASSERT_TRUE(list_stream(s.in, {}, collector, totals).ok());
  EXPECT_EQ(collector.version, 'l');
  EXPECT_EQ(collector.types, std::string("WR\x01V"));
  uint64_t first = gdbtest::preamble('l').size();
  EXPECT_EQ(collector.offsets,
            (std::vector<uint64_t>{first, first + 5, first + 10 + routes.size(),
                                   first + 17 + routes.size()}));
  ASSERT_EQ(collector.routes.size(), 1u);
  EXPECT_EQ(collector.routes[0].route_points, 2u);  // B's K = 0 ends it
  EXPECT_EQ(collector.routes[0].link_points, 3u);
  EXPECT_EQ(collector.routes[0].positions, 2u);
  EXPECT_EQ(totals.records, 4u);
  EXPECT_EQ(totals.by_type['R'], 1u);
  EXPECT_EQ(totals.by_type[1], 1u);
  EXPECT_EQ(totals.routes, 1u);
  EXPECT_EQ(totals.end, file.size() - 6);
}

TEST(Listing, FailureNamesTheRecordAndWhatWasWrong) {
  Bytes route = gdbtest::route_body('k', "R", {{"A", at_x({1, 2}), 0}});
  Bytes head = Builder().bytes(gdbtest::preamble('k')).record('W', {1}).build();
  struct Case {
    const char* what;
    Bytes file;
    io::ReadStatus status;
    bool header_read;
  };
  const Case cases[] = {
      {"route longer than its record",
       Builder()
           .bytes(head)
           .u32(static_cast<uint32_t>(route.size() - 1))
           .u8('R')
           .bytes(route)
           .build(),
       io::ReadStatus::past_limit, true},
      {"file ends inside the route",
       Builder()
           .bytes(head)
           .u32(static_cast<uint32_t>(route.size()))
           .u8('R')
           .bytes(Bytes(route.begin(), route.end() - 3))
           .build(),
       io::ReadStatus::end_of_input, true},
      {"file ends inside a header", Builder().bytes(head).u32(4).build(),
       io::ReadStatus::end_of_input, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gdbtest::Streams s(c.file);
    Collector collector;
    ListingTotals totals;
    Result result = list_stream(s.in, {}, collector, totals);
    EXPECT_EQ(result.status, Status::truncated_or_corrupt);
    const Failure& failure = result.failure;
    EXPECT_EQ(collector.types, "W");  // the rows before the failure
    EXPECT_EQ(failure.record, 2u);
    EXPECT_EQ(failure.record_offset, head.size());
    EXPECT_EQ(failure.header_read, c.header_read);
    EXPECT_EQ(failure.read, c.status);
  }
}

TEST(Listing, KeepsOnlyTheFirstBytesOfALongName) {
  for (size_t size : {LISTED_NAME_BYTES - 1, LISTED_NAME_BYTES,
                      LISTED_NAME_BYTES + 1, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::string name(size, 'n');
    Bytes file = Builder()
                     .bytes(gdbtest::preamble('m'))
                     .record('R', gdbtest::route_body('m', name, {}))
                     .record('V', {0})
                     .build();
    // A small buffer: the name comes in many parts.
    gdbtest::Streams s(file, 64);
    Collector collector;
    ListingTotals totals;
    ASSERT_TRUE(list_stream(s.in, {}, collector, totals).ok());
    ASSERT_EQ(collector.routes.size(), 1u);
    EXPECT_EQ(collector.routes[0].name,
              name.substr(0, std::min(size, LISTED_NAME_BYTES)));
    EXPECT_EQ(collector.routes[0].name_bytes, size);
  }
}

}  // namespace
}  // namespace convert

/*
 * Checks list_stream, which reads a whole file and shows each record to a ListingObserver, against
 * convert_stream. For each route the listing predicts a TrackPlan (tracks, full and last track
 * sizes, dropped and simplified counts). The tests convert the same file, then list the output, to
 * confirm that prediction. Collector keeps what the listing shows, while track_sizes reads the
 * converted bytes directly. Further tests cover kept routes, track records of another layout, each
 * version's track layout, record counting up to the end record, the failure details of truncated
 * or corrupt records, and how long names are cut.
 */
#include "convert/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "gdb/le.h"
#include "gdb/record.h"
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
  // Called once per record in file order; types collects the type bytes so a test can compare the
  // whole sequence as one string.
  void record(const RecordEntry& entry) override {
    types += static_cast<char>(entry.type);
    offsets.push_back(entry.offset);
    // Summaries are pushed by value, so they stay valid after the entry is gone.
    if (entry.route) routes.push_back(*entry.route);
    if (entry.track) tracks.push_back(*entry.track);
    // Each record is a route, a track of this layout or neither.
    EXPECT_FALSE(entry.route && entry.track);
  }

  gdb::GdbVersion version = 0;
  std::string types;
  std::vector<uint64_t> offsets;
  std::vector<RouteSummary> routes;
  std::vector<TrackSummary> tracks;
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
  // Starts after a 'k' preamble, so it expects files whose preamble has that size.
  size_t at = gdbtest::preamble('k').size();
  // Each record is a 4-byte little-endian length and a type byte, then length body bytes; the walk
  // stops once fewer than 5 bytes remain.
  while (at + 5 <= file.size()) {
    uint32_t length = gdb::decode_u32le(&file[at]);
    if (file[at + 4] == 'T') {
      size_t name_end = at + 5;
      while (file[name_end] != 0) ++name_end;
      // After the name's 0x00 comes the 5-byte track header, so N is read at name_end + 1 + 5.
      sizes.push_back(gdb::decode_u32le(&file[name_end + 1 + 5]));
    }
    // Skips the header and body, whatever the record's type.
    at += 5 + length;
  }
  return sizes;
}

// Link points at (x, 0) for each x.
std::vector<LinkPoint> at_x(const std::vector<uint32_t>& xs) {
  std::vector<LinkPoint> links;
  // Flags alternate 0 and 1 with x; the expected plans below do not depend on them.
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
  // 'cut C + 1' has five positions at capacity 4, so one is dropped. In 'repeats past the edge'
  // both 3s after the list is full are dropped; in 'a repeat before the edge' the repeated 1
  // collapses and only 4 is dropped. Split tracks after the first add three new positions: seven
  // give 4 and 4, eight give 4, 4 and 2. 'simplify C + 1' keeps four, simplified from five.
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
    // A 'W' record before the route and a 'V' record after it surround the route as in a full
    // file.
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
    // Every track but the last holds full_track positions; with one track only last_track is
    // expected, and for eight split positions it is {4, 4, 2}.
    std::vector<uint32_t> expected(plan.tracks - 1,
                                   static_cast<uint32_t>(plan.full_track));
    expected.push_back(static_cast<uint32_t>(plan.last_track));
    const Bytes output = converted.output();
    EXPECT_EQ(track_sizes(output), expected);
    EXPECT_EQ(told.dropped, plan.dropped);
    // These totals come from listing the input, before any conversion.
    EXPECT_EQ(totals.converted_tracks, plan.tracks);
    EXPECT_EQ(totals.converted_positions, plan.total_positions());

    // The output, listed, holds those tracks, named as the route and
    // numbered from the second on.
    gdbtest::Streams again(output, 5);
    Collector output_collector;
    ListingTotals output_totals;
    ASSERT_TRUE(
        list_stream(again.in, options, output_collector, output_totals).ok());
    ASSERT_EQ(output_collector.tracks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const TrackSummary& track = output_collector.tracks[i];
      const std::string name = i == 0 ? "Way" : "Way #" + std::to_string(i + 1);
      EXPECT_EQ(track.name, name);
      EXPECT_EQ(track.name_bytes, name.size());
      EXPECT_EQ(track.positions, expected[i]);
    }
    EXPECT_TRUE(output_collector.routes.empty());
    EXPECT_EQ(output_totals.routes, 0u);
    EXPECT_EQ(output_totals.tracks, plan.tracks);
    EXPECT_EQ(output_totals.track_points, plan.total_positions());
    EXPECT_EQ(output_totals.other_layout_tracks, 0u);
    // end is the offset just past the end record, which here is the end of the output.
    EXPECT_EQ(output_totals.end, output.size());
  }
}

// With --keep-routes, the output lists each route as the input does, then
// its tracks; the file's own tracks are listed as they were.
TEST(Listing, ListsAKeptRouteAndItsTracksInTheOutput) {
  for (char version : {'k', 'l', 'm'}) {
    for (LongRoute long_route :
         {LongRoute::cut, LongRoute::split, LongRoute::simplify}) {
      SCOPED_TRACE(std::string(1, version) + " " +
                   std::to_string(static_cast<int>(long_route)));
      TrackOptions options;
      options.capacity = 4;
      options.long_route = long_route;
      options.keep_routes = true;
      // An existing one-point track, then a route of nine positions at capacity 4, so cut, split
      // and simplify each give a different plan.
      Bytes file =
          Builder()
              .bytes(gdbtest::preamble(version))
              .record('T', gdbtest::track_body(version, "Old", {{1, 2}}))
              .record('R', gdbtest::route_body(
                               version, "Way",
                               {{"P", at_x({0, 1, 2, 3, 4, 5, 6, 7, 8}), 0}}))
              .record('V', {0})
              .build();
      gdbtest::Streams input(file);
      Collector listed_input;
      ListingTotals input_totals;
      ASSERT_TRUE(
          list_stream(input.in, options, listed_input, input_totals).ok());
      ASSERT_EQ(listed_input.routes.size(), 1u);
      // The plan predicted from the input; the output's listing of the copied route must give the
      // same one.
      const TrackPlan plan = listed_input.routes[0].plan;

      gdbtest::Streams converted(file);
      TrackObserver nothing;
      ASSERT_TRUE(
          convert_stream(converted.in, converted.out, options, nothing).ok());
      gdbtest::Streams output(converted.output(), 3);
      Collector listed_output;
      ListingTotals output_totals;
      ASSERT_TRUE(
          list_stream(output.in, options, listed_output, output_totals).ok());
      ASSERT_EQ(listed_output.routes.size(), 1u);
      EXPECT_EQ(listed_output.routes[0].name, "Way");
      EXPECT_EQ(listed_output.routes[0].plan, plan);
      // The old track comes first, then the kept route record, then the tracks made from it.
      EXPECT_EQ(listed_output.types.substr(0, 2), "TR");
      // Track totals include the old one-point track as well as the converted ones, hence the 1 +
      // in each.
      EXPECT_EQ(output_totals.tracks, 1 + plan.tracks);
      EXPECT_EQ(output_totals.track_points, 1 + plan.total_positions());
      // The kept route in the output is planned again, so its converted totals equal the input's.
      EXPECT_EQ(output_totals.converted_tracks, input_totals.converted_tracks);
      EXPECT_EQ(output_totals.converted_positions,
                input_totals.converted_positions);
      ASSERT_EQ(listed_output.tracks.size(), 1 + plan.tracks);
      EXPECT_EQ(listed_output.tracks[0].name, "Old");
      EXPECT_EQ(listed_output.tracks[0].positions, 1u);
      EXPECT_EQ(listed_output.tracks.back().positions, plan.last_track);
    }
  }
}

// A track record that is not in the layout that the conversion writes is
// listed by its bytes alone, and the file stays whole: the records after it
// are read where they begin.
TEST(Listing, TracksOfAnotherLayoutShowTheirBytesOnly) {
  // Builds a track body field by field: the name with its 0x00, header bytes, N, 12 bytes per
  // point and zero trailer bytes. With header {1, 2, 0, 0, 0}, N points and 4 trailer bytes the
  // layout matches the 'm' file, so each case below changes one of these.
  auto body = [](const std::string& name, std::vector<uint8_t> head,
                 uint32_t count, size_t points, size_t trailer) {
    Builder b;
    b.cstring(name).bytes(head).u32(count).fill(12 * points, 0x11);
    return b.fill(trailer, 0).build();
  };
  const Bytes header = {1, 2, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes body;
  };
  // N = 0xFFFFFFFF calls for far more point bytes than the body holds; like the other cases it
  // must be counted as another layout rather than read as points.
  const Case cases[] = {
      {"empty body", {}},
      {"no 0x00 in the body", {'T', 'r', 'i', 'p'}},
      {"the name's 0x00 is the last byte", {'T', 0}},
      {"too short for the header and N",
       Builder().cstring("T").u8(1).u8(2).fill(6, 0).build()},
      {"other header bytes", body("T", {1, 3, 0, 0, 0}, 2, 2, 4)},
      {"a header of another length", body("T", {1, 2, 0, 0}, 2, 2, 4)},
      {"one byte more than N holds", body("T", header, 2, 2, 5)},
      {"one byte less than N holds", body("T", header, 2, 2, 3)},
      {"one point more than N", body("T", header, 2, 3, 4)},
      {"a trailer of 'k' and 'l' in a file of 'm'", body("T", header, 2, 2, 1)},
      {"N far past the body", body("T", header, 0xFFFFFFFF, 2, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = Builder()
                     .bytes(gdbtest::preamble('m'))
                     .record('T', c.body)
                     .record('T', gdbtest::track_body('m', "Good", {{1, 2}}))
                     .record('V', {0})
                     .build();
    for (size_t buffer : {size_t{1}, size_t{7}, size_t{4096}}) {
      // Buffer sizes of 1, 7 and 4096 must all give the same listing.
      gdbtest::Streams s(file, buffer);
      Collector collector;
      ListingTotals totals;
      ASSERT_TRUE(list_stream(s.in, {}, collector, totals).ok());
      EXPECT_EQ(collector.types, "TTV");
      const uint64_t first = gdbtest::preamble('m').size();
      // The second record's offset shows that the odd body was skipped by its record length.
      EXPECT_EQ(collector.offsets[1], first + 5 + c.body.size());
      ASSERT_EQ(collector.tracks.size(), 1u);  // the second only
      EXPECT_EQ(collector.tracks[0].name, "Good");
      EXPECT_EQ(collector.tracks[0].positions, 1u);
      EXPECT_EQ(totals.tracks, 2u);
      // The odd track is counted as a track and as another layout, but adds no points.
      EXPECT_EQ(totals.other_layout_tracks, 1u);
      EXPECT_EQ(totals.track_points, 1u);
      EXPECT_EQ(totals.end, file.size());
    }
  }
}

TEST(Listing, ReadsTracksOfThisLayoutInEveryVersion) {
  struct Case {
    std::string name;
    std::vector<gdbtest::TrackPoint> points;
  };
  const Case cases[] = {
      {"Trip", {{1, 2}, {3, 4}, {5, 6}}},
      {"", {{1, 2}}},         // no name
      {"Empty", {}},          // no track point
      {"A\x01\"", {{0, 0}}},  // bytes the listing escapes
  };
  for (char version : {'k', 'l', 'm'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(1, version) + " " + c.name);
      Bytes file =
          Builder()
              .bytes(gdbtest::preamble(version))
              .record('T', gdbtest::track_body(version, c.name, c.points))
              .record('V', {0})
              .build();
      // A 3-byte buffer spreads each field over several reads.
      gdbtest::Streams s(file, 3);
      Collector collector;
      ListingTotals totals;
      ASSERT_TRUE(list_stream(s.in, {}, collector, totals).ok());
      ASSERT_EQ(collector.tracks.size(), 1u);
      EXPECT_EQ(collector.tracks[0].name, c.name);
      EXPECT_EQ(collector.tracks[0].name_bytes, c.name.size());
      EXPECT_EQ(collector.tracks[0].positions, c.points.size());
      EXPECT_EQ(totals.other_layout_tracks, 0u);
      EXPECT_EQ(totals.track_points, c.points.size());
    }
  }
}

TEST(Listing, CountsRecordsAndStopsAtTheEndRecord) {
  // A has link points 1, 1, 2 (three link points, two positions); B's K = 0 ends the route, so C
  // is never read.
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
  // Each record adds its 5-byte header and body: 'W' is empty (5), 'R' takes 5 + routes.size() and
  // the type-1 record 5 + 2, giving these offsets.
  EXPECT_EQ(collector.offsets,
            (std::vector<uint64_t>{first, first + 5, first + 10 + routes.size(),
                                   first + 17 + routes.size()}));
  ASSERT_EQ(collector.routes.size(), 1u);
  EXPECT_EQ(collector.routes[0].route_points, 2u);  // B's K = 0 ends it
  EXPECT_EQ(collector.routes[0].link_points, 3u);
  EXPECT_EQ(collector.routes[0].positions, 2u);
  EXPECT_EQ(totals.records, 4u);
  EXPECT_EQ(totals.by_type['R'], 1u);
  // by_type is indexed by the type byte.
  EXPECT_EQ(totals.by_type[1], 1u);
  EXPECT_EQ(totals.routes, 1u);
  // The 'R' record after the end record, 5 header bytes and one body byte, is left unread, hence
  // file.size() - 6.
  EXPECT_EQ(totals.end, file.size() - 6);
}

TEST(Listing, FailureNamesTheRecordAndWhatWasWrong) {
  Bytes route = gdbtest::route_body('k', "R", {{"A", at_x({1, 2}), 0}});
  // head is the preamble plus one 'W' record, so every failure below lies in record 2, at offset
  // head.size().
  Bytes head = Builder().bytes(gdbtest::preamble('k')).record('W', {1}).build();
  // A file that ends `size` bytes into a track's body.
  const Bytes track =
      gdbtest::track_body('k', "Track", {{1, 2}, {3, 4}, {5, 6}});
  auto cut_track = [&](size_t size) {
    Bytes file = Builder().bytes(head).record('T', track).build();
    // Cuts the file size bytes into the track body: 2 lands inside the name "Track", 20 inside the
    // first point after the 15 bytes of name, header and N, and track.size() - 1 inside the
    // trailer.
    file.resize(head.size() + gdb::RECORD_HEADER_BYTES + size);
    return file;
  };
  struct Case {
    const char* what;
    Bytes file;
    io::ReadStatus status;
    bool header_read;
  };
  // A record length one byte short of its route gives past_limit; a full length with bytes missing
  // from the file gives end_of_input. header_read is false only where the file stops after the
  // length and before the type byte.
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
      {"file ends inside a track's name", cut_track(2),
       io::ReadStatus::end_of_input, true},
      {"file ends inside a track's points", cut_track(20),
       io::ReadStatus::end_of_input, true},
      {"file ends inside a track's trailer", cut_track(track.size() - 1),
       io::ReadStatus::end_of_input, true},
      {"file ends inside a track of another layout",
       Builder().bytes(head).u32(100).u8('T').cstring("No").fill(50).build(),
       io::ReadStatus::end_of_input, true},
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
  // Sizes one below, at and one above LISTED_NAME_BYTES, then 1 << 20: the shown name keeps at
  // most LISTED_NAME_BYTES bytes while name_bytes counts them all.
  for (size_t size : {LISTED_NAME_BYTES - 1, LISTED_NAME_BYTES,
                      LISTED_NAME_BYTES + 1, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::string name(size, 'n');
    // A route with no route points and a one-point track share the name, so both summaries are
    // checked.
    Bytes file = Builder()
                     .bytes(gdbtest::preamble('m'))
                     .record('R', gdbtest::route_body('m', name, {}))
                     .record('T', gdbtest::track_body('m', name, {{1, 2}}))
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
    ASSERT_EQ(collector.tracks.size(), 1u);
    EXPECT_EQ(collector.tracks[0].name,
              name.substr(0, std::min(size, LISTED_NAME_BYTES)));
    EXPECT_EQ(collector.tracks[0].name_bytes, size);
    EXPECT_EQ(collector.tracks[0].positions, 1u);
  }
}

}  // namespace
}  // namespace convert

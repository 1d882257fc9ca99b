/*
 * Drives convert_route over single route records built by the gdbtest helpers, and checks the
 * track records it writes, what it tells its TrackObserver and where it leaves the input. The
 * convert helper joins a route body with the bytes that follow it, wraps both in Streams with a
 * chosen buffer size and runs one TrackBuilder. Converted gathers the output, the reader's status,
 * the next unread byte and what Told heard. RouteRun's chained setters vary those inputs. So one
 * route can be checked in versions 'k', 'l' and 'm', with buffers as small as one byte, and under
 * the cut, split and simplify ways of handling a route longer than the track capacity.
 */
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/track_record.h"
#include "support/memory_sink.h"
#include "support/streams.h"

namespace convert {
namespace {

using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::distinct_links;
using gdbtest::LinkPoint;
using gdbtest::RoutePoint;
using gdbtest::Streams;
using gdbtest::TrackPoint;

// Appended after each route body by default; a test that sees it as the next byte knows the
// conversion consumed exactly the record's length, no less and no more.
constexpr uint8_t SENTINEL = 0x99;

// What a conversion tells, as text: "dropped N" for each run of dropped
// link points, "cut NAME: N" for each route cut.
class Told : public TrackObserver {
 public:
  // Adds rather than assigns, so dropped is the total over every call made during one conversion.
  void link_points_dropped(uint64_t count) override { dropped += count; }
  void route_done(const RouteOutcome& route) override {
    // A route that lost nothing writes no line, so a test expecting no cuts compares with an empty
    // string.
    if (route.tracks.dropped == 0) return;
    cuts += std::string(route.name) + ": " +
            std::to_string(route.tracks.dropped) + "\n";
  }

  uint64_t dropped = 0;
  std::string cuts;
};

// Filled by convert(); ok mirrors outcome == Status::ok, while status is the reader's own and
// tells a record overrun (past_limit) from input that ended early (end_of_input).
struct Converted {
  bool ok = false;
  Status outcome = Status::ok;
  Bytes output;
  uint64_t dropped = 0;  // link points told as dropped
  std::string cuts;      // routes told as cut
  io::ReadStatus status = io::ReadStatus::ok;
  int next = -1;  // the input byte after the route, or -1
};

// How convert() runs: what follows the route's body in the input, the
// record's length (the body's size unless set), the reader's buffer size
// and the options.
struct RouteRun {
  // One sentinel byte by default; followed_by replaces it, and an empty list leaves nothing after
  // the body.
  Bytes after = {SENTINEL};
  // When set, the record claims this many bytes whatever the body's size, which lets a test
  // announce more bytes than the input holds.
  std::optional<uint32_t> length;
  // Bytes the reader takes per fill; a size of 1 makes every field cross a buffer boundary.
  size_t buffer_size = 64;
  TrackOptions options;

  // Each setter returns *this so calls chain, as in RouteRun().buffer(1).with(options).
  RouteRun& followed_by(Bytes bytes) {
    after = std::move(bytes);
    return *this;
  }
  RouteRun& record_length(uint32_t value) {
    length = value;
    return *this;
  }
  RouteRun& buffer(size_t size) {
    buffer_size = size;
    return *this;
  }
  RouteRun& with(const TrackOptions& value) {
    options = value;
    return *this;
  }
};

// Converts one route record whose body is followed in the input by
// `run.after`.
Converted convert(char version, const Bytes& body, const RouteRun& run = {}) {
  // Body and trailing bytes form one input stream, so reading past the record's length meets
  // run.after instead of running out of bytes.
  Bytes input = body;
  input.insert(input.end(), run.after.begin(), run.after.end());
  Streams s(input, run.buffer_size);
  Told told;
  TrackBuilder builder(s.out, static_cast<gdb::GdbVersion>(version),
                       run.options, told);
  Converted result;
  // The record length defaults to body.size(), so the route must end exactly where the body does
  // unless a test sets another length.
  result.outcome = convert_route(
      s.in, s.out,
      run.length ? *run.length : static_cast<uint32_t>(body.size()), builder);
  result.ok = result.outcome == Status::ok;
  // Taken after the conversion, so status and next show where and how reading stopped.
  result.status = s.in.status();
  result.output = s.output();
  result.dropped = told.dropped;
  result.cuts = told.cuts;
  result.next = s.next();
  return result;
}

// Builds the complete expected 'T' record, header included, for comparison with convert's whole
// output.
Bytes track_record(char version, const std::string& name,
                   const std::vector<TrackPoint>& points) {
  return Builder()
      .record('T', gdbtest::track_body(version, name, points))
      .build();
}

// Route A: the first route point has the link points (1, 2), (1, 2), (3, 4);
// the second has K = 0, and the record goes on past that K.
Bytes route_a(char version) {
  // The tail bytes 0x00, 0x11, 0x22 lie after the ending K = 0, so the conversion must skip them
  // to reach the record's end.
  return gdbtest::route_body(version, "A",
                             {{"P", {{1, 2}, {1, 2}, {3, 4}}, 0}, {"Q", {}, 0}},
                             {0x00, 0x11, 0x22});
}

TEST(ConvertRoute, RouteAIsTheExpectedTrackInEachVersion) {
  // Written out by hand: the 5-byte record header, the name with its 0x00, a 5-byte track header,
  // N, then 12 bytes per point (two 32-bit coordinates and four 0x00 bytes) and a one-byte
  // trailer; 5 + 2 + 5 + 4 + 24 + 1 = 41, so the length field holds 41 - 5 = 36. The repeated (1,
  // 2) appears only once.
  const Bytes k_and_l = {
      0x24, 0x00, 0x00, 0x00, 0x54,                    // length 36, 'T'
      0x41, 0x00,                                      // name "A"
      0x01, 0x02, 0x00, 0x00, 0x00,                    // track header
      0x02, 0x00, 0x00, 0x00,                          // N = 2
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // (1, 2)
      0x00, 0x00, 0x00, 0x00,                          //
      0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // (3, 4)
      0x00, 0x00, 0x00, 0x00,                          //
      0x00,                                            // trailer
  };
  // Version 'm' differs only by three more trailer bytes, so its length is 36 + 3 = 39.
  Bytes m = k_and_l;
  m[0] = 0x27;  // length 39
  m.insert(m.end(), {0x00, 0x00, 0x00});
  ASSERT_EQ(k_and_l.size(), 41u);

  for (char version : {'k', 'l', 'm'}) {
    SCOPED_TRACE(version);
    Converted c = convert(version, route_a(version));
    ASSERT_TRUE(c.ok);
    // The route's tail never reaches the output, and next == SENTINEL shows it was still consumed.
    EXPECT_EQ(c.output, version == 'm' ? m : k_and_l);
    EXPECT_EQ(c.next, SENTINEL);
    EXPECT_EQ(c.dropped, 0u);
  }
}

TEST(ConvertRoute, RouteWithoutRoutePointsIsAnEmptyTrack) {
  for (char version : {'k', 'l', 'm'}) {
    SCOPED_TRACE(version);
    // A route with no route points still yields one track record, with N = 0.
    Converted c = convert(version, gdbtest::route_body(version, "Empty", {}));
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.output, track_record(version, "Empty", {}));
    // S + 10 ('k', 'l') or S + 13 ('m'), with S = 6.
    EXPECT_EQ(c.output[0], version == 'm' ? 19 : 16);
    EXPECT_EQ(c.next, SENTINEL);
  }
}

TEST(ConvertRoute, FlagBytesRepeatsAndRoutePointsAcrossBufferSizes) {
  // Flag bytes on link points and route points do not reach the track: kept holds only
  // coordinates. (1, 5, 0xFF) and (1, 5) collapse into one position despite different flags. (1,
  // 2) after (3, 4) stays, because only a repeat of the position just before is dropped.
  const std::vector<RoutePoint> points = {
      {"First", {{1, 2, 0x01}, {1, 2}, {3, 4, 0x80}}, 0x01},
      // Repeats the last position of the route point before: one position.
      {"Second", {{3, 4}, {1, 2}, {1, 5, 0xFF}, {1, 5}}, 0},
      {"", {{7, 7}}, 0x02},
  };
  const std::vector<TrackPoint> kept = {{1, 2}, {3, 4}, {1, 2}, {1, 5}, {7, 7}};
  for (char version : {'k', 'l', 'm'}) {
    // Buffers of 1 and 7 bytes split names, counts and coordinates across reads; the output must
    // not depend on where the splits fall.
    for (size_t buffer_size : {1, 7, 64}) {
      SCOPED_TRACE(std::string(1, version) + " buffer " +
                   std::to_string(buffer_size));
      Converted c =
          convert(version, gdbtest::route_body(version, "Way", points),
                  RouteRun().buffer(buffer_size));
      ASSERT_TRUE(c.ok);
      EXPECT_EQ(c.output, track_record(version, "Way", kept));
      EXPECT_EQ(c.next, SENTINEL);
    }
  }
}

TEST(ConvertRoute, PointLimitKeepsTheFirstPositionsAndReportsEachDroppedOne) {
  // Default options, whose capacity is DEFAULT_TRACK_CAPACITY; three distinct positions past it
  // give three dropped.
  Bytes input = gdbtest::route_body(
      'k', "Long", {{"P", distinct_links(DEFAULT_TRACK_CAPACITY + 3)}});
  std::vector<TrackPoint> kept;
  for (uint32_t i = 0; i < DEFAULT_TRACK_CAPACITY; ++i) kept.push_back({i, i});
  Converted c = convert('k', input);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.output, track_record('k', "Long", kept));
  // The running dropped count and the route's cut line report the same 3.
  EXPECT_EQ(c.dropped, 3u);
  EXPECT_EQ(c.cuts, "Long: 3\n");
}

TEST(ConvertRoute, FullListReportsEvenARepeatAndTheNextRouteStartsEmpty) {
  std::vector<LinkPoint> links = distinct_links(DEFAULT_TRACK_CAPACITY);
  links.push_back(links.back());  // a repeat, but the list is full
  Bytes first = gdbtest::route_body('m', "Full", {{"P", links}});
  Bytes second =
      gdbtest::route_body('m', "Next", {{"P", distinct_links(5, 100)}});

  Bytes input = Builder().bytes(first).bytes(second).build();
  Streams s(input);
  Told told;
  // One builder serves both routes, so this checks that its per-route state starts afresh for the
  // second.
  TrackBuilder builder(s.out, 'm', TrackOptions{}, told);
  ASSERT_EQ(
      convert_route(s.in, s.out, static_cast<uint32_t>(first.size()), builder),
      Status::ok);
  // The final repeat arrives after the list is full and is counted as dropped, not collapsed into
  // the last position.
  EXPECT_EQ(told.dropped, 1u);
  EXPECT_EQ(told.cuts, "Full: 1\n");
  EXPECT_EQ(builder.dropped(), 1u);
  // Where the first route's track ends in the output; the second route's track must start here.
  size_t first_track = s.output().size();
  ASSERT_EQ(
      convert_route(s.in, s.out, static_cast<uint32_t>(second.size()), builder),
      Status::ok);
  // Unchanged by the second route, which drops nothing and so tells no cut.
  EXPECT_EQ(told.dropped, 1u);
  EXPECT_EQ(told.cuts, "Full: 1\n");
  // dropped() and held() describe only the route just converted: 0 dropped and its 5 positions.
  EXPECT_EQ(builder.dropped(), 0u);
  EXPECT_EQ(builder.held(), 5u);
  std::vector<TrackPoint> next;
  for (uint32_t i = 0; i < 5; ++i) next.push_back({100 + i, i});
  Bytes output = s.output();
  EXPECT_EQ(Bytes(output.begin() + static_cast<std::ptrdiff_t>(first_track),
                  output.end()),
            track_record('m', "Next", next));
}

TEST(ConvertRoute, RouteCutShortAnywhereIsCorruptAndNeverReadsPastItsRecord) {
  // Without a K = 0 and without a tail, the reader needs every byte.
  for (char version : {'k', 'l', 'm'}) {
    Bytes whole = gdbtest::route_body(
        version, "Cut", {{"P", {{1, 2, 1}, {3, 4}}, 1}, {"Q", {{5, 6}}, 0}});
    // Every prefix length from 0 to one short of the whole body is tried, so each field is cut
    // somewhere.
    for (uint32_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(std::string(1, version) + " length " +
                   std::to_string(length));
      Bytes body(whole.begin(), whole.begin() + length);
      // What follows the record: the rest of the route, then 0x00 bytes.
      Bytes after(whole.begin() + length, whole.end());
      after.insert(after.end(), 32, 0x00);
      Converted c = convert(version, body, RouteRun().followed_by(after));
      EXPECT_FALSE(c.ok);
      EXPECT_EQ(c.status, io::ReadStatus::past_limit);
      // A failed route writes nothing, not even a partial track.
      EXPECT_TRUE(c.output.empty());
    }
  }
}

TEST(ConvertRoute, CountsThatOverrunTheRecordAreCorrupt) {
  struct Case {
    const char* name;
    Bytes body;
  };
  Bytes too_many_points =
      gdbtest::route_body('k', "R", {{"P", {{1, 2}}}});  // then P is raised
  too_many_points[2 + 2 + 9 + 17] = 2;
  Bytes huge_k = gdbtest::route_body('k', "R", {{"P", {{1, 2}}}});
  huge_k[2 + 2 + 9 + 17 + 4 + 2 + 46 + 3] = 0xFF;  // K's top byte
  const Case cases[] = {
      {"more route points than the record holds", too_many_points},
      {"more link points than the record holds", huge_k},
      {"name without its 0x00", {0x41, 0x42}},
      {"empty record", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each body is followed by 64 zero bytes that an overrunning read could consume, so every case
    // must stop with past_limit at the record's length instead of parsing them.
    Converted result =
        convert('k', c.body, RouteRun().followed_by(Bytes(64, 0)));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, io::ReadStatus::past_limit);
  }
}

TEST(ConvertRoute, InputEndingInsideTheRouteIsTruncation) {
  // The record length says whole.size(), but one byte less is present and nothing follows, so the
  // input ends before the limit: end_of_input, not past_limit.
  Bytes whole = route_a('l');
  Converted c = convert('l', Bytes(whole.begin(), whole.end() - 1),
                        RouteRun().followed_by({}).record_length(
                            static_cast<uint32_t>(whole.size())));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.status, io::ReadStatus::end_of_input);
}

// Link points at (i, 0) for each i in `xs`.
std::vector<LinkPoint> links_at(const std::vector<uint32_t>& xs) {
  std::vector<LinkPoint> links;
  for (uint32_t x : xs) links.push_back({x, 0});
  return links;
}

// Inclusive of both ends: points_at(3, 6) gives four points, (3, 0) to (6, 0).
std::vector<TrackPoint> points_at(uint32_t from, uint32_t to) {
  std::vector<TrackPoint> points;
  for (uint32_t x = from; x <= to; ++x) points.push_back({x, 0});
  return points;
}

TEST(ConvertRoute, SplitTracksConnectAndStartOnlyWhenAPositionNeedsOne) {
  TrackOptions split;
  // Under split each track after the first begins with the previous track's last position, so at
  // capacity 4 it adds at most 3 new ones.
  split.capacity = 4;
  split.long_route = LongRoute::split;
  struct Case {
    const char* what;
    std::vector<RoutePoint> route;
    std::vector<std::vector<TrackPoint>> tracks;
  };
  // In the second case P and Q give ten positions 0 to 9 once repeats collapse; 4 + 3 + 3 = 10
  // fills three tracks, and the trailing repeats of 9 start no fourth. In the third, eleven
  // positions need a fourth track holding 9 and 10.
  const Case cases[] = {
      {"fits in one track",
       {{"P", links_at({0, 1, 1, 2, 3})}},
       {points_at(0, 3)}},
      {"fills three tracks exactly, repeats after each",
       {{"P", links_at({0, 1, 2, 3, 3})},
        {"Q", links_at({3, 4, 5, 6, 6, 7, 8, 9, 9, 9})}},
       {points_at(0, 3), points_at(3, 6), points_at(6, 9)}},
      {"one position more starts a fourth",
       {{"P", links_at({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}},
       {points_at(0, 3), points_at(3, 6), points_at(6, 9), points_at(9, 10)}},
      {"empty route", {}, {{}}},
  };
  for (const Case& c : cases) {
    for (char version : {'k', 'l', 'm'}) {
      for (bool keep_routes : {false, true}) {
        for (size_t buffer_size : {1, 64}) {
          SCOPED_TRACE(std::string(c.what) + " " + version +
                       (keep_routes ? " keeping routes" : "") + " buffer " +
                       std::to_string(buffer_size));
          Bytes route = gdbtest::route_body(version, "Way", c.route);
          Builder expected;
          // With keep_routes the route record comes first, unchanged, then its tracks.
          if (keep_routes) expected.record('R', route);
          for (size_t i = 0; i < c.tracks.size(); ++i) {
            // The first track takes the route's name; later ones add " #" and their 1-based
            // number.
            std::string name = i == 0 ? "Way" : "Way #" + std::to_string(i + 1);
            expected.record('T',
                            gdbtest::track_body(version, name, c.tracks[i]));
          }
          TrackOptions options = split;
          options.keep_routes = keep_routes;
          Converted result = convert(
              version, route, RouteRun().buffer(buffer_size).with(options));
          ASSERT_TRUE(result.ok);
          EXPECT_EQ(result.output, expected.build());
          EXPECT_EQ(result.dropped, 0u);
          EXPECT_EQ(result.next, SENTINEL);
        }
      }
    }
  }
}

TEST(ConvertRoute, SplitRouteNumbersItsTracksPastNine) {
  TrackOptions options;
  // At capacity 2 each later track adds one new position, so 12 positions make 2 + 10 across 11
  // tracks, the last named "R #11".
  options.capacity = 2;
  options.long_route = LongRoute::split;
  Bytes route = gdbtest::route_body('m', "R", {{"P", distinct_links(12)}});
  Converted result = convert('m', route, RouteRun().with(options));
  ASSERT_TRUE(result.ok);
  Builder expected;
  for (uint32_t i = 0; i < 11; ++i) {
    std::string name = i == 0 ? "R" : "R #" + std::to_string(i + 1);
    expected.record('T',
                    gdbtest::track_body('m', name, {{i, i}, {i + 1, i + 1}}));
  }
  EXPECT_EQ(result.output, expected.build());
}

TEST(ConvertRoute, KeptRouteIsCopiedUnchangedBeforeItsTrack) {
  // Positions after repeats are (1, 2), (3, 4), (5, 6) and (7, 8); capacity 3 keeps the first
  // three and reports (7, 8) as dropped.
  const std::vector<RoutePoint> points = {
      {"First", {{1, 2, 0x01}, {1, 2}, {3, 4, 0x80}}, 0x01},
      {"Second", {{5, 6}, {7, 8}}, 0},
      {"", {}, 0},
  };
  TrackOptions options;
  options.keep_routes = true;
  options.capacity = 3;
  for (char version : {'k', 'l', 'm'}) {
    for (size_t buffer_size : {1, 5, 64}) {
      SCOPED_TRACE(std::string(1, version) + " buffer " +
                   std::to_string(buffer_size));
      // The tail bytes 0xEE, 0xEF must also appear in the copied 'R' record, since the route is
      // copied byte for byte.
      Bytes route = gdbtest::route_body(version, "Kept", points, {0xEE, 0xEF});
      Converted c =
          convert(version, route, RouteRun().buffer(buffer_size).with(options));
      ASSERT_TRUE(c.ok);
      EXPECT_EQ(c.output,
                Builder()
                    .record('R', route)
                    .record('T', gdbtest::track_body(version, "Kept",
                                                     {{1, 2}, {3, 4}, {5, 6}}))
                    .build());
      EXPECT_EQ(c.dropped, 1u);
      EXPECT_EQ(c.cuts, "Kept: 1\n");
      EXPECT_EQ(c.next, SENTINEL);
    }
  }
}

TEST(ConvertRoute, SimplifiedRouteKeepsItsCornerAndEndsAtTheCapacity) {
  // Along the first coordinate with a slight bend at 5, then a sharp corner
  // at (10, 0), then up the second coordinate.
  std::vector<LinkPoint> links;
  // Positions 0 to 10 along the first coordinate with (5, 1) off the line, then (10, 2) to (10,
  // 10): 16 positions once the final repeat is gone.
  for (uint32_t x = 0; x <= 10; ++x) links.push_back({x, x == 5 ? 1u : 0u});
  for (uint32_t y = 2; y <= 10; y += 2) links.push_back({10, y});
  links.push_back({10, 10});  // a repeat, dropped before simplifying
  Bytes route = gdbtest::route_body('l', "Bend", {{"P", links}});
  for (bool keep_routes : {false, true}) {
    TrackOptions options;
    options.capacity = 3;
    options.long_route = LongRoute::simplify;
    options.keep_routes = keep_routes;
    Converted c = convert('l', route, RouteRun().with(options));
    ASSERT_TRUE(c.ok);
    Builder expected;
    if (keep_routes) expected.record('R', route);
    // Capacity 3 leaves the two ends and the corner (10, 0); the slight bend at (5, 1) is removed
    // before the corner.
    expected.record(
        'T', gdbtest::track_body('l', "Bend", {{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(c.output, expected.build());
    // Simplifying removes positions without counting them as dropped.
    EXPECT_EQ(c.dropped, 0u);
  }
}

TEST(ConvertRoute, SimplifiedRouteKeepsTheLegStartsOfItsRoutePoints) {
  // Nine positions in a line, 10 apart: each is as near to the segment
  // between its neighbours as any other. B's first link point repeats A's
  // last, so B's leg start is (20, 0); D's only link point and E's first
  // repeat C's last, (60, 0), which is the leg start of both.
  const std::vector<RoutePoint> points = {
      {"A", {{0, 0}, {10, 0}, {20, 0}}},  {"B", {{20, 0}, {30, 0}, {40, 0}}},
      {"C", {{50, 0}, {60, 0}}},          {"D", {{60, 0}}},
      {"E", {{60, 0}, {70, 0}, {80, 0}}},
  };
  const Bytes route = gdbtest::route_body('m', "Legs", points);
  struct Case {
    uint32_t capacity;
    std::vector<TrackPoint> kept;
  };
  // Leg starts are (0, 0), (20, 0), (50, 0) and (60, 0). At capacity 5 the other interior
  // positions 10, 30, 40 and 70 go, leaving five. At capacity 4 the leg start (20, 0) goes next,
  // while the track's ends (0, 0) and (80, 0) stay.
  const Case cases[] = {
      // Every position that is not a leg start goes first, the earliest
      // first, then the earliest leg start.
      {5, {{0, 0}, {20, 0}, {50, 0}, {60, 0}, {80, 0}}},
      {4, {{0, 0}, {50, 0}, {60, 0}, {80, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    for (size_t buffer_size : {1, 64}) {
      TrackOptions options;
      options.capacity = c.capacity;
      options.long_route = LongRoute::simplify;
      Converted converted =
          convert('m', route, RouteRun().with(options).buffer(buffer_size));
      ASSERT_TRUE(converted.ok);
      EXPECT_EQ(converted.output, track_record('m', "Legs", c.kept));
    }
  }
}

TEST(TrackRecordLength, IsTheNumberOfBodyBytesWritten) {
  // The name "Name" takes 5 bytes with its 0x00 and there are three positions; track_record_length
  // gives the body size, so adding the record header must equal every byte written.
  const Position positions[] = {{1, 2}, {3, 4}, {5, 6}};
  for (char version : {'k', 'l', 'm'}) {
    const auto v = static_cast<gdb::GdbVersion>(version);
    gdbtest::MemorySink sink;
    io::ByteWriter out(sink);
    ASSERT_TRUE(write_track_record(out, "Name", positions, 3, v));
    // Flushed first so the sink holds every byte before they are counted.
    out.flush();
    EXPECT_EQ(track_record_length(5, 3, v) + gdb::RECORD_HEADER_BYTES,
              sink.bytes().size());
  }
  // A name length of UINT32_MAX with no points in 'k' gives UINT32_MAX + 10 in 64 bits, so the sum
  // does not wrap.
  EXPECT_EQ(track_record_length(UINT32_MAX, 0, 'k'), uint64_t{UINT32_MAX} + 10);
}

// What each route's outcome tells, for each way a long route is handled.
class Outcomes : public TrackObserver {
 public:
  // follow is returned by wants_route_points; when it is false, the outcomes below carry cut_at 0
  // and an empty cut_at name.
  explicit Outcomes(bool follow) : follow_(follow) {}
  bool wants_route_points() const override { return follow_; }
  void route_done(const RouteOutcome& route) override {
    told.push_back(route);
    // Copies are taken during the call, so the names can be checked after route_done returns.
    names.emplace_back(route.name);
    cut_at_names.emplace_back(route.cut_at_name);
  }
  std::vector<RouteOutcome> told;
  std::vector<std::string> names;  // the outcomes' lent names, kept
  std::vector<std::string> cut_at_names;

 private:
  bool follow_;
};

TEST(ConvertRoute, EachRouteTellsWhatBecameOfIt) {
  // 300 bytes, while cut_at_name keeps only its first 200; cut_at_name_bytes still reports 300.
  const std::string long_name(300, 'v');
  // 4 route points: 3 link points, a repeat of the last and 5 more, 7 more
  // (all distinct), 6 more.
  std::vector<LinkPoint> second = distinct_links(5, 100);
  // Via's first link point (2, 2) repeats Start's last, so Via adds only five positions.
  second.insert(second.begin(), LinkPoint{2, 2});
  const std::vector<RoutePoint> points = {{"Start", distinct_links(3)},
                                          {"Via", second},
                                          {long_name, distinct_links(7, 200)},
                                          {"End", distinct_links(6, 300)}};
  // 21 positions from 22 link points; the route points begin at positions
  // 0, 2 (the repeat), 8 and 15.
  auto options = [](uint32_t capacity, LongRoute how, bool keep = false) {
    TrackOptions o;
    o.capacity = capacity;
    o.long_route = how;
    o.keep_routes = keep;
    return o;
  };
  struct Case {
    const char* what;
    TrackOptions options;
    bool follow;
    uint64_t positions, tracks, full, last, dropped, simplified_from;
    uint32_t cut_at;
    std::string cut_at_name;
    uint64_t cut_at_name_bytes, leg_starts, leg_starts_removed;
  };
  // In the cut cases the first dropped position picks the route point. At capacity 5, positions 0
  // to 4 are kept and position 5 lies in Via (positions 3 to 7), so cut_at is 2 with 16 dropped.
  // At capacity 8 the first dropped is position 8, where the third route point begins, so cut_at
  // is 3 with 13 dropped.
  const std::vector<Case> cases = {
      {"fits", options(21, LongRoute::cut), true, 21, 1, 0, 21, 0, 0, 0, "", 0,
       0, 0},
      {"cut in the second route point", options(5, LongRoute::cut), true, 5, 1,
       0, 5, 16, 0, 2, "Via", 3, 0, 0},
      {"cut where the third begins", options(8, LongRoute::cut), true, 8, 1, 0,
       8, 13, 0, 3, std::string(200, 'v'), 300, 0, 0},
      {"cut, route points not followed", options(5, LongRoute::cut), false, 5,
       1, 0, 5, 16, 0, 0, "", 0, 0, 0},
      {"split", options(8, LongRoute::split), false, 21, 3, 8, 7, 0, 0, 0, "",
       0, 0, 0},
      {"split, route kept", options(8, LongRoute::split, true), false, 21, 3, 8,
       7, 0, 0, 0, "", 0, 0, 0},
      {"simplified, every leg start kept", options(10, LongRoute::simplify),
       false, 21, 1, 0, 10, 0, 21, 0, "", 0, 4, 0},
      {"simplified to fewer than the leg starts and ends",
       options(3, LongRoute::simplify), false, 21, 1, 0, 3, 0, 21, 0, "", 0, 4,
       2},
  };
  for (const Case& c : cases) {
    for (size_t buffer_size : {7, 4096}) {
      SCOPED_TRACE(std::string(c.what) + ", buffer " +
                   std::to_string(buffer_size));
      const Bytes body = gdbtest::route_body('l', "Way", points);
      Streams s(body, buffer_size);
      Outcomes outcomes(c.follow);
      TrackBuilder builder(s.out, 'l', c.options, outcomes);
      ASSERT_EQ(convert_route(s.in, s.out, static_cast<uint32_t>(body.size()),
                              builder),
                Status::ok);
      // Exactly one outcome is told per converted route.
      ASSERT_EQ(outcomes.told.size(), 1u);
      const RouteOutcome& told = outcomes.told[0];
      EXPECT_EQ(outcomes.names[0], "Way");
      EXPECT_EQ(told.link_points, 22u);
      // Under split, positions counts all 21 written: 8, then 1 + 7, then 1 + 6, so three tracks
      // with a last of 7. Under simplify, simplified_from is the 21 positions before simplifying,
      // and at capacity 3 two of the four leg starts are removed.
      EXPECT_EQ(told.positions, c.positions);
      EXPECT_EQ(told.tracks.tracks, c.tracks);
      EXPECT_EQ(told.tracks.full_track, c.full);
      EXPECT_EQ(told.tracks.last_track, c.last);
      EXPECT_EQ(told.tracks.dropped, c.dropped);
      EXPECT_EQ(told.tracks.simplified_from, c.simplified_from);
      EXPECT_EQ(told.cut_at, c.cut_at);
      EXPECT_EQ(outcomes.cut_at_names[0], c.cut_at_name);
      EXPECT_EQ(told.cut_at_name_bytes, c.cut_at_name_bytes);
      EXPECT_EQ(told.leg_starts, c.leg_starts);
      EXPECT_EQ(told.leg_starts_removed, c.leg_starts_removed);
      // route_kept echoes the keep_routes option in every case.
      EXPECT_EQ(told.route_kept, c.options.keep_routes);
    }
  }
}

}  // namespace
}  // namespace convert

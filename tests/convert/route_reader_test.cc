#include "convert/route_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/streams.h"

namespace convert {
namespace {

using gdbtest::Bytes;
using gdbtest::LinkPoint;
using gdbtest::RoutePoint;
using gdbtest::Streams;

// Keeps everything it is handed; told where route points begin if it
// `wants` to be.
class Recorder : public RouteConsumer {
 public:
  explicit Recorder(bool wants = true) : wants_(wants) {}

  void begin_route() override { names.emplace_back(); }
  void add_name(std::string_view part) override {
    ASSERT_TRUE(positions.empty());  // the whole name comes first
    names.back().append(part);
  }
  void add_positions(const Position* run, size_t count) override {
    runs.push_back(count);
    positions.insert(positions.end(), run, run + count);
  }
  bool wants_route_points() const override { return wants_; }
  void begin_route_point(const RoutePointStart& start) override {
    route_points.push_back(positions.size());
    route_point_names.push_back(std::to_string(start.number) + " " +
                                std::string(start.name) + " " +
                                std::to_string(start.name_bytes));
  }

  std::vector<std::string> names;
  std::vector<Position> positions;
  std::vector<size_t> runs;
  // How many positions had come when each route point began.
  std::vector<size_t> route_points;
  // Of each route point told: its number, name and name's length.
  std::vector<std::string> route_point_names;

 private:
  bool wants_;
};

// Link points with every flag pattern nearby, some repeated, more of them
// than one run holds.
std::vector<LinkPoint> mixed_links(uint32_t count, uint32_t from) {
  std::vector<LinkPoint> links;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t x = from + i - i % 3;  // each position three times in a row
    links.push_back({x, ~x, static_cast<uint8_t>(i % 5 == 0 || i % 7 == 3)});
  }
  return links;
}

TEST(RouteReader, HandsOverEveryLinkPointInOrderAtEveryBufferSize) {
  const std::vector<RoutePoint> points = {
      {"A", mixed_links(700, 0), 1},    {"B", mixed_links(1, 5000), 0},
      {"C", mixed_links(300, 9000), 1}, {"D", {}, 0},  // K = 0 ends the path
      {"E", mixed_links(4, 7), 0},
  };
  std::vector<Position> expected;
  for (size_t i = 0; i < 3; ++i) {
    for (const LinkPoint& link : points[i].links) {
      expected.push_back({link.first, link.second});
    }
  }
  for (char version : {'k', 'l', 'm'}) {
    Bytes body = gdbtest::route_body(version, "Mixed", points, {0x42, 0x43});
    for (size_t buffer_size : {1, 9, 16, 17, 18, 33, 100, 4096, 1 << 17}) {
      SCOPED_TRACE(std::string(1, version) + " buffer " +
                   std::to_string(buffer_size));
      Bytes input = body;
      input.push_back(0x99);
      Streams s(input, buffer_size);
      Recorder recorder;
      RouteCounts counts;
      ASSERT_TRUE(read_route(s.in, static_cast<uint32_t>(body.size()),
                             static_cast<gdb::GdbVersion>(version), recorder,
                             &counts));
      EXPECT_EQ(recorder.names, std::vector<std::string>{"Mixed"});
      EXPECT_EQ(recorder.positions, expected);
      // A, B and C, and not D, whose K of 0 ends the path; each after the
      // positions of those before.
      EXPECT_EQ(recorder.route_points, (std::vector<size_t>{0, 700, 701}));
      EXPECT_EQ(recorder.route_point_names,
                (std::vector<std::string>{"1 A 1", "2 B 1", "3 C 1"}));
      for (size_t run : recorder.runs) EXPECT_LE(run, POSITION_RUN);
      EXPECT_EQ(counts.route_points, 4u);
      EXPECT_EQ(counts.link_points, expected.size());
      EXPECT_EQ(s.next(), 0x99);
    }
  }
}

TEST(RouteReader, RunsGoAcrossRoutePointsForAConsumerThatDoesNotAskForThem) {
  const std::vector<RoutePoint> points = {{"A", mixed_links(300, 0)},
                                          {"B", mixed_links(1, 5000)},
                                          {"C", mixed_links(300, 9000)}};
  const Bytes body = gdbtest::route_body('l', "R", points);
  for (bool wants : {false, true}) {
    SCOPED_TRACE(wants);
    Streams s(body, 64);
    Recorder recorder(wants);
    // Without counts, as the conversion reads a route.
    ASSERT_TRUE(
        read_route(s.in, static_cast<uint32_t>(body.size()), 'l', recorder));
    ASSERT_EQ(recorder.positions.size(), 601u);
    if (wants) {
      // Every route point begins a run.
      EXPECT_EQ(recorder.runs,
                (std::vector<size_t>{POSITION_RUN, 300 - POSITION_RUN, 1,
                                     POSITION_RUN, 300 - POSITION_RUN}));
      EXPECT_EQ(recorder.route_points, (std::vector<size_t>{0, 300, 301}));
    } else {
      EXPECT_EQ(recorder.runs, (std::vector<size_t>{POSITION_RUN, POSITION_RUN,
                                                    601 - 2 * POSITION_RUN}));
      EXPECT_TRUE(recorder.route_points.empty());
    }
  }
}

TEST(RouteReader, LinkPointsCutByTheRecordEndAreNotHandedOver) {
  // Link points of 9 bytes each: the record ends inside the 5th.
  const std::vector<RoutePoint> points = {{"P", mixed_links(9, 0), 0}};
  Bytes body = gdbtest::route_body('k', "R", points);
  size_t first_link = 2 + 2 + 9 + 17 + 4 + 2 + 46 + 4;
  uint32_t length = 0;
  for (size_t i = 0, at = first_link; i < 5; ++i) {
    at += points[0].links[i].flag ? 17 : 9;
    length = static_cast<uint32_t>(at - 1);
  }
  for (size_t buffer_size : {1, 17, 4096}) {
    SCOPED_TRACE(buffer_size);
    Streams s(body, buffer_size);
    Recorder recorder;
    RouteCounts counts;
    EXPECT_FALSE(read_route(s.in, length, 'k', recorder, &counts));
    EXPECT_EQ(s.in.status(), io::ReadStatus::past_limit);
    EXPECT_EQ(recorder.positions.size(), 4u);
    EXPECT_EQ(counts.link_points, 4u);
    EXPECT_EQ(s.in.position(), length);
  }
}

}  // namespace
}  // namespace convert

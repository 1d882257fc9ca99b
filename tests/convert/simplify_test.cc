#include "convert/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "convert/segment_distance.h"
#include "fuzz/conversion_check.h"

namespace convert {
namespace {

// A position from two signed coordinates.
Position at(int32_t first, int32_t second) {
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
}

int64_t x_of(const Position& p) { return static_cast<int32_t>(p.first); }
int64_t y_of(const Position& p) { return static_cast<int32_t>(p.second); }

// What the rule keeps, by the model that the conversion's checks hold it to
// (fuzz/conversion_check.h): every segment tested position by position, in
// integers of any size.
std::vector<Position> by_reference(const std::vector<Position>& path,
                                   const std::vector<uint32_t>& leg_starts,
                                   uint32_t capacity) {
  return fuzz::simplified_by_model(path, leg_starts, capacity);
}

// The largest squared distance of a position of the path from the segment
// of the simplified path that spans it (positions are matched by index).
double largest_deviation(const std::vector<Position>& path,
                         const std::vector<uint32_t>& kept) {
  double largest = 0;
  for (size_t s = 1; s < kept.size(); ++s) {
    for (uint32_t k = kept[s - 1] + 1; k < kept[s]; ++k) {
      largest = std::max(
          largest, segment_distance(path[k], path[kept[s - 1]], path[kept[s]]));
    }
  }
  return largest;
}

// The indices of the kept positions, for a path whose positions are all
// different.
std::vector<uint32_t> indices_of(const std::vector<Position>& path,
                                 const std::vector<Position>& kept) {
  std::vector<uint32_t> indices;
  uint32_t i = 0;
  for (const Position& p : kept) {
    while (path[i] != p) ++i;
    indices.push_back(i);
  }
  return indices;
}

// Small grids give many equal distances and equal sums, and so many ties to
// break by order; the whole coordinate range gives segments almost 2^32
// long, whose products pass 64 and 128 bits.
TEST(SimplifyPath, KeepsWhatTheRuleTakenLiterallyKeeps) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int32_t range = round % 5 == 0   ? INT32_MAX
                          : round % 5 == 1 ? 1000
                                           : (round % 5) * 2;
    std::uniform_int_distribution<int32_t> coordinate(-range, range);
    std::vector<Position> path;
    const size_t start = 3 + random() % 45;
    while (path.size() < start) {
      const Position next = at(coordinate(random), coordinate(random));
      if (path.empty() || path.back() != next) path.push_back(next);
    }
    if (round % 20 == 19) {
      // A longer walk, of steps up to 8 along each coordinate from the
      // last: a greedy step scans further ahead.
      std::uniform_int_distribution<int32_t> step(-8, 8);
      while (path.size() < 150) {
        const Position next =
            at(static_cast<int32_t>(x_of(path.back()) + step(random) + 4),
               static_cast<int32_t>(y_of(path.back()) + step(random)));
        if (path.back() != next) path.push_back(next);
      }
    }
    const auto size = static_cast<uint32_t>(path.size());
    std::vector<uint32_t> leg_starts;
    for (uint32_t i = 0; i < size; ++i) {
      if (random() % 6 == 0) leg_starts.push_back(i);
    }
    const auto capacity = static_cast<uint32_t>(2 + random() % (size - 1));
    std::vector<Position> simplified = path;
    ASSERT_TRUE(simplify_path(simplified, capacity, leg_starts));
    ASSERT_EQ(simplified, by_reference(path, leg_starts, capacity));
  }
}

TEST(SimplifyPath, KeepsTheTipOfASpurAndTheForcedPositions) {
  // A road along the first coordinate, wavering by 1, with a side trip up
  // to (500, 300) and back at its middle.
  std::vector<Position> spur;
  for (int32_t x = 0; x <= 500; x += 10) spur.push_back(at(x, x % 20 ? 1 : 0));
  for (int32_t y = 20; y <= 300; y += 20) spur.push_back(at(500, y));
  for (int32_t y = 280; y >= 20; y -= 20) spur.push_back(at(501, y));
  for (int32_t x = 510; x <= 1000; x += 10) {
    spur.push_back(at(x, x % 20 ? 1 : 0));
  }
  const uint32_t tip = 50 + 15;
  ASSERT_EQ(spur[tip], at(500, 300));
  // From 5 positions on: the ends, the tip and the spur's two feet. (With 4,
  // a position halfway up the spur keeps every other within 150 where the
  // tip would leave the road 250 off.)
  for (uint32_t capacity : {5u, 8u, 20u, 60u}) {
    SCOPED_TRACE(capacity);
    std::vector<Position> path = spur;
    ASSERT_TRUE(simplify_path(path, capacity));
    EXPECT_EQ(path.size(), capacity);
    EXPECT_EQ(path.front(), spur.front());
    EXPECT_EQ(path.back(), spur.back());
    EXPECT_NE(std::find(path.begin(), path.end(), spur[tip]), path.end());
  }
  // Leg starts stay where the shape would not keep them, and the tip with
  // them.
  const std::vector<uint32_t> leg_starts = {3, 20, 110};
  std::vector<Position> path = spur;
  ASSERT_TRUE(simplify_path(path, 8, leg_starts));
  EXPECT_EQ(path, by_reference(spur, leg_starts, 8));
  for (uint32_t i : {0u, 3u, 20u, tip, 110u, 129u}) {
    EXPECT_NE(std::find(path.begin(), path.end(), spur[i]), path.end()) << i;
  }
}

TEST(SimplifyPath, MoreForcedPositionsThanRoomThinsThemByTheNearestRule) {
  // A spike off the road that is not a leg start, among leg starts.
  const std::vector<Position> spiked = {at(0, 0),  at(10, 0), at(20, 50),
                                        at(30, 0), at(40, 0), at(50, 1),
                                        at(60, 0)};
  struct Case {
    std::vector<uint32_t> leg_starts;
    uint32_t capacity;
    std::vector<Position> kept;
  };
  const Case cases[] = {
      // (10, 0) and (30, 0) lie on their neighbours' segment: the earlier
      // goes first; the spike is not a forced position and goes at once.
      {{0, 1, 3, 4, 5}, 4, {at(0, 0), at(40, 0), at(50, 1), at(60, 0)}},
      // Listed more than once, and the last.
      {{1, 1, 3, 3, 4, 5, 6},
       5,
       {at(0, 0), at(30, 0), at(40, 0), at(50, 1), at(60, 0)}},
      {{1, 3, 4, 5}, 2, {at(0, 0), at(60, 0)}},
  };
  for (const Case& c : cases) {
    std::vector<Position> path = spiked;
    ASSERT_TRUE(simplify_path(path, c.capacity, c.leg_starts));
    EXPECT_EQ(path, c.kept);
  }
}

TEST(SimplifyPath, HandlesSegmentsAcrossTheWholeCoordinateRange) {
  // Corner to corner and back, with positions 1 off the diagonals: every
  // segment is almost 2^32 long along each coordinate, where squares of
  // cross products pass 2^128.
  const int32_t m = INT32_MAX, n = INT32_MIN;
  const std::vector<Position> path = {at(n, n),         at(n / 2, n / 2 + 1),
                                      at(-1, 0),        at(m / 2, m / 2 - 1),
                                      at(m, m),         at(m / 2 + 1, m / 2),
                                      at(0, 1),         at(n / 2, n / 2),
                                      at(n + 1, n),     at(n, m),
                                      at(0, 2),         at(m, n),
                                      at(m - 1, n + 2), at(0, 0),
                                      at(n, m - 3)};
  for (uint32_t capacity = 2; capacity < path.size(); ++capacity) {
    SCOPED_TRACE(capacity);
    std::vector<Position> simplified = path;
    ASSERT_TRUE(simplify_path(simplified, capacity));
    ASSERT_EQ(simplified, by_reference(path, {}, capacity));
  }
  // The corners are kept before the positions 1 off the lines between them.
  std::vector<Position> simplified = path;
  ASSERT_TRUE(simplify_path(simplified, 6));
  const std::vector<Position> corners = {at(n, n), at(m, m), at(n + 1, n),
                                         at(n, m), at(m, n), at(n, m - 3)};
  EXPECT_EQ(simplified, corners);
}

TEST(SimplifyPath, ComesToTheCapacityWhereEveryDeviationIsTheSame) {
  // A regular zigzag: a Douglas-Peucker tolerance keeps either every
  // position or only the ends, nothing between; here every capacity is met,
  // as the rule taken literally meets it.
  std::vector<Position> zigzag;
  for (int32_t i = 0; i <= 60; ++i) zigzag.push_back(at(100 * i, i % 2 * 100));
  for (uint32_t capacity : {3u, 10u, 31u, 45u, 60u}) {
    SCOPED_TRACE(capacity);
    std::vector<Position> path = zigzag;
    ASSERT_TRUE(simplify_path(path, capacity));
    EXPECT_EQ(path.size(), capacity);
    EXPECT_EQ(path, by_reference(zigzag, {}, capacity));
  }
  // At 31, every other position: the peaks, 100 off the line through the
  // valleys, or the valleys.
  std::vector<Position> path = zigzag;
  ASSERT_TRUE(simplify_path(path, 31));
  EXPECT_LE(largest_deviation(zigzag, indices_of(zigzag, path)), 100.0);
}

TEST(SimplifyPath, LooksNoFurtherAheadThanTheCapOnAStraightLine) {
  // On a straight line every segment is within any tolerance: the walk
  // steps as far as the cap lets it, max(1024, 8 ceil((n - 1) / (N - 1))).
  std::vector<Position> line;
  for (int32_t i = 0; i < 20000; ++i) line.push_back(at(i, 2 * i));
  EXPECT_EQ(fuzz::lookahead_by_model(line, {}, 12), 8 * 1819u);
  EXPECT_EQ(fuzz::lookahead_by_model(line, {}, 100), 8 * 203u);
  EXPECT_EQ(fuzz::lookahead_by_model(line, {}, 1000), 1024u);
  // 97 leg starts at the beginning, then 19902 positions to the end, 3
  // steps across them: the cap that joins them within 100.
  std::vector<uint32_t> crowded;
  for (uint32_t i = 1; i <= 97; ++i) crowded.push_back(i);
  EXPECT_EQ(fuzz::lookahead_by_model(line, crowded, 100), 9951u);
  for (uint32_t capacity : {12u, 100u}) {
    std::vector<Position> path = line;
    ASSERT_TRUE(simplify_path(path, capacity));
    EXPECT_EQ(path, by_reference(line, {}, capacity));
  }
  std::vector<Position> path = line;
  ASSERT_TRUE(simplify_path(path, 100, crowded));
  EXPECT_EQ(path, by_reference(line, crowded, 100));
}

TEST(SimplifyPath, ALongPathComesDownToTheCapacityInOrder) {
  std::vector<Position> path;
  std::mt19937 random(7);
  for (int32_t i = 0; i < 200000; ++i) {
    path.push_back(at(i, static_cast<int32_t>(random() % 1000)));
  }
  const std::vector<Position> whole = path;
  // What goes is told in order, in runs.
  struct Removed : TrackObserver {
    std::vector<Position> positions;
    void positions_removed(const Position* run, size_t count) override {
      positions.insert(positions.end(), run, run + count);
    }
  } removed;
  ASSERT_TRUE(simplify_path(path, 10000, {}, &removed));
  ASSERT_EQ(path.size(), 10000u);
  EXPECT_EQ(path.front(), whole.front());
  EXPECT_EQ(path.back(), whole.back());
  for (size_t i = 1; i < path.size(); ++i) {
    ASSERT_LT(static_cast<int32_t>(path[i - 1].first),
              static_cast<int32_t>(path[i].first));
  }
  // The first coordinates all differ: the kept and the removed positions,
  // merged in their order, are the path.
  std::vector<Position> merged;
  std::merge(
      path.begin(), path.end(), removed.positions.begin(),
      removed.positions.end(), std::back_inserter(merged),
      [](const Position& a, const Position& b) { return a.first < b.first; });
  EXPECT_EQ(merged, whole);
}

TEST(SegmentDistance, AsADoubleIsTheNearestIntegersDividedAndRooted) {
  const int32_t m = INT32_MAX, n = INT32_MIN;
  struct Case {
    Position p, a, b;
    double expected;
  };
  // Across the whole range: |cross| = 2^64 - 2^33 + 1 and |b - a|^2 =
  // 2^65 - 2^34 + 2, whose nearest doubles drop the 1 and the 2.
  const Case cases[] = {
      {at(0, 5), at(0, 0), at(10, 0), 5.0},
      {at(-3, 4), at(0, 0), at(10, 0), 5.0},
      {at(13, 4), at(0, 0), at(10, 0), 5.0},
      {at(3, 3), at(1, 1), at(1, 1), std::sqrt(8.0)},
      {at(n, m), at(n, n), at(m, m),
       (std::ldexp(1.0, 64) - std::ldexp(1.0, 33)) /
           std::sqrt(std::ldexp(1.0, 65) - std::ldexp(1.0, 34))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segment_distance(c.p, c.a, c.b), c.expected);
  }
  Wide value;
  value.limb[0] = 1;
  value.limb[1] = 1;
  value.limb[0] |= uint64_t{1} << 11;  // 2^64 + 2^11 + 1: just over a tie
  EXPECT_EQ(nearest_double(value), std::ldexp(1.0, 64) + std::ldexp(1.0, 12));
  value.limb[0] = uint64_t{1} << 11;  // 2^64 + 2^11: a tie, to even
  EXPECT_EQ(nearest_double(value), std::ldexp(1.0, 64));
}

}  // namespace
}  // namespace convert

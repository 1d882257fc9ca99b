#include "convert/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "convert/segment_distance.h"

namespace convert {
namespace {

// A position from two signed coordinates.
Position at(int32_t first, int32_t second) {
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
}

TEST(SimplifyPath, KeepsDetoursAndLegStartsAndRemovesTheNearestFirst) {
  // Along a road at (0, 0) to (60, 0), 10 apart. On the bends of the
  // out-and-back and the U-turn the triangle with the neighbours has no
  // area; their tips are 20 and 10 from their neighbours.
  const std::vector<Position> out_and_back = {
      at(0, 0),   at(10, 0), at(20, 0), at(30, 0), at(30, 10), at(30, 20),
      at(30, 10), at(30, 0), at(40, 0), at(50, 0), at(60, 0)};
  const std::vector<Position> u_turn = {
      at(0, 0),  at(10, 0), at(20, 0), at(30, 0),  at(40, 0),  at(50, 0),
      at(60, 0), at(50, 0), at(40, 0), at(40, 10), at(40, 20), at(40, 30)};
  const std::vector<Position> loop = {at(0, 0),   at(10, 0),  at(20, 0),
                                      at(20, 10), at(20, 20), at(10, 20),
                                      at(0, 20),  at(0, 10),  at(0, 0)};
  std::vector<Position> road;
  for (int32_t x = 0; x <= 80; x += 10) road.push_back(at(x, 0));
  // A spike off the road that is not a leg start, among five that are.
  const std::vector<Position> spiked = {at(0, 0),  at(10, 0), at(20, 50),
                                        at(30, 0), at(40, 0), at(50, 1),
                                        at(60, 0)};
  // Every position between the ends 1/5 from the segment between its
  // neighbours.
  const std::vector<Position> stairs = {at(0, 0), at(1, 0), at(2, 1), at(3, 1),
                                        at(4, 2), at(5, 2), at(6, 3)};
  // Near the corners of the coordinate range, with a leg start at (0, 0):
  // the second is 1 / L from the segment between its neighbours, the
  // fourth 1 / (L + 4), L = 9223372015379939341. As doubles both are the
  // same, and the earlier would go.
  const int32_t y = INT32_MAX;
  const std::vector<Position> corners = {
      at(-(y - 2), -(y - 1)), at(-(y - 3), -(y - 2)), at(0, 0),
      at((y - 1) / 3 - 1, (y - 1) / 3), at(y - 3, y)};
  // The second and third are in line with their neighbours; computed in
  // doubles, the second's cross product cancels to 0 as well.
  const std::vector<Position> cancelling = {
      at(-2147483646, -2147483648), at(-868917551, -868917550),
      at(-868917536, -868917535), at(2147483646, 2147483647)};

  struct Case {
    const char* what;
    const std::vector<Position>& path;
    std::vector<uint32_t> leg_starts;
    uint32_t capacity;
    std::vector<Position> kept;
  };
  const Case cases[] = {
      {"out-and-back: the tip and its foot stay",
       out_and_back,
       {},
       5,
       {at(0, 0), at(30, 0), at(30, 20), at(30, 0), at(60, 0)}},
      {"out-and-back: the tip outlasts its foot",
       out_and_back,
       {},
       4,
       {at(0, 0), at(30, 20), at(30, 0), at(60, 0)}},
      {"U-turn: the turn stays",
       u_turn,
       {},
       5,
       {at(0, 0), at(60, 0), at(40, 0), at(40, 20), at(40, 30)}},
      {"loop: the farthest from the start, whose neighbours coincide, stays",
       loop,
       {},
       3,
       {at(0, 0), at(20, 20), at(0, 0)}},
      {"leg starts stay while other positions can go",
       road,
       {0, 3, 5},
       4,
       {at(0, 0), at(30, 0), at(50, 0), at(80, 0)}},
      {"more leg starts than room: the spike goes first, then leg starts "
       "one at a time",
       spiked,
       {0, 1, 3, 4, 5},
       4,
       {at(0, 0), at(40, 0), at(50, 1), at(60, 0)}},
      {"leg starts listed more than once, and the last",
       spiked,
       {1, 1, 3, 3, 4, 5, 6},
       5,
       {at(0, 0), at(30, 0), at(40, 0), at(50, 1), at(60, 0)}},
      {"equal distances: the earliest goes",
       stairs,
       {},
       4,
       {at(0, 0), at(4, 2), at(5, 2), at(6, 3)}},
      {"corners: the nearer goes though a double ties",
       corners,
       {2},
       4,
       {corners[0], corners[1], corners[2], corners[4]}},
      {"corners: in line goes first",
       cancelling,
       {},
       3,
       {cancelling[0], cancelling[1], cancelling[3]}},
      {"ends always stay",
       {at(0, 0), at(0, 100), at(100, 100), at(1, 0)},
       {},
       2,
       {at(0, 0), at(1, 0)}},
      {"short enough",
       {at(0, 0), at(9, 9), at(1, 1)},
       {},
       3,
       {at(0, 0), at(9, 9), at(1, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Position> path = c.path;
    simplify_path(path, c.capacity, c.leg_starts);
    EXPECT_EQ(path, c.kept);
  }
}

// The rule taken literally: scan every position that may go, compare the
// distances in full, remove the first of the nearest, again and again.
std::vector<Position> simplified_by_scanning(
    const std::vector<Position>& path, const std::vector<uint32_t>& leg_starts,
    uint32_t capacity) {
  std::vector<uint32_t> left(path.size());
  for (uint32_t i = 0; i < path.size(); ++i) left[i] = i;
  auto is_leg_start = [&leg_starts](uint32_t i) {
    return std::find(leg_starts.begin(), leg_starts.end(), i) !=
           leg_starts.end();
  };
  while (left.size() > capacity) {
    size_t best = 0;
    SquaredDistance nearest;
    for (size_t k = 1; k + 1 < left.size(); ++k) {
      const SquaredDistance d =
          squared_distance(path[left[k]], path[left[k - 1]], path[left[k + 1]]);
      if (best != 0) {
        const bool leg = is_leg_start(left[k]);
        const bool best_leg = is_leg_start(left[best]);
        if (leg != best_leg ? leg : compare(d, nearest) >= 0) continue;
      }
      best = k;
      nearest = d;
    }
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
  }
  std::vector<Position> kept;
  for (uint32_t i : left) kept.push_back(path[i]);
  return kept;
}

// Small grids give many equal distances, and so many ties to break by
// order; wide ones give distances that differ in their last bits.
TEST(SimplifyPath, RemovesWhatTheRuleTakenLiterallyRemoves) {
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int32_t range = round % 4 == 0 ? INT32_MAX : (round % 4) * 3;
    std::uniform_int_distribution<int32_t> coordinate(-range, range);
    std::vector<Position> path;
    const size_t size = 3 + random() % 60;
    while (path.size() < size) {
      const Position next = at(coordinate(random), coordinate(random));
      if (path.empty() || path.back() != next) path.push_back(next);
    }
    std::vector<uint32_t> leg_starts = {0};
    for (uint32_t i = 1; i < size; ++i) {
      if (random() % 5 == 0) leg_starts.push_back(i);
    }
    const auto capacity = static_cast<uint32_t>(2 + random() % (size - 1));
    std::vector<Position> simplified = path;
    simplify_path(simplified, capacity, leg_starts);
    ASSERT_EQ(simplified, simplified_by_scanning(path, leg_starts, capacity));
  }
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
  simplify_path(path, 10000, {}, &removed);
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

}  // namespace
}  // namespace convert

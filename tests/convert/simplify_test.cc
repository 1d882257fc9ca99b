#include "convert/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "convert/segment_distance.h"

namespace convert {
namespace {

__extension__ using Int128 = __int128;
__extension__ using Uint128 = unsigned __int128;

// A position from two signed coordinates.
Position at(int32_t first, int32_t second) {
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
}

int64_t x_of(const Position& p) { return static_cast<int32_t>(p.first); }
int64_t y_of(const Position& p) { return static_cast<int32_t>(p.second); }

SquaredDistance whole(Uint128 value) {
  SquaredDistance d;
  d.numerator.limb[0] = static_cast<uint64_t>(value);
  d.numerator.limb[1] = static_cast<uint64_t>(value >> 64);
  d.denominator.limb[0] = 1;
  return d;
}

// The rule of simplify.h taken literally, with nothing to make it fast:
// every segment tested position by position, the largest deviation found
// by scanning, the sums of distances computed from 128-bit integers.
class Reference {
 public:
  Reference(const std::vector<Position>& path,
            const std::vector<uint32_t>& leg_starts, uint32_t capacity)
      : p_(path), n_(static_cast<uint32_t>(path.size())), capacity_(capacity) {
    forced_.push_back(0);
    for (uint32_t i : leg_starts) {
      if (i > forced_.back() && i + 1 < n_) forced_.push_back(i);
    }
    forced_.push_back(n_ - 1);
  }

  std::vector<Position> simplified() {
    if (n_ <= capacity_) return p_;
    std::vector<uint32_t> kept;
    if (forced_.size() > capacity_) {
      kept = thinned();
    } else {
      cap_ = lookahead();
      kept = search();
      top_up(kept);
      move(kept);
    }
    std::vector<Position> result;
    for (uint32_t i : kept) result.push_back(p_[i]);
    return result;
  }

  // The greedy walk's lookahead cap, as simplify.cc states it.
  uint32_t lookahead() const {
    const uint64_t mean = (n_ - 1 + uint64_t{capacity_} - 2) / (capacity_ - 1);
    uint64_t cap = std::max<uint64_t>(1024, 8 * mean);
    for (;; ++cap) {
      uint64_t count = 1;
      for (size_t i = 1; i < forced_.size(); ++i) {
        count += (forced_[i] - forced_[i - 1] + cap - 1) / cap;
      }
      if (count <= capacity_) break;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(cap, n_ - 1));
  }

 private:
  SquaredDistance distance(uint32_t k, uint32_t a, uint32_t b) const {
    return squared_distance(p_[k], p_[a], p_[b]);
  }

  bool valid(uint32_t a, uint32_t b, const SquaredDistance& tolerance) const {
    for (uint32_t k = a + 1; k < b; ++k) {
      if (compare(distance(k, a, b), tolerance) > 0) return false;
    }
    return true;
  }

  // The forced positions alone, the nearest to its neighbours' segment
  // removed first, the earliest of equally near ones.
  std::vector<uint32_t> thinned() const {
    std::vector<uint32_t> left = forced_;
    while (left.size() > capacity_) {
      size_t best = 1;
      for (size_t k = 2; k + 1 < left.size(); ++k) {
        if (compare(distance(left[k], left[k - 1], left[k + 1]),
                    distance(left[best], left[best - 1], left[best + 1])) < 0) {
          best = k;
        }
      }
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return left;
  }

  std::vector<uint32_t> greedy(Uint128 e2) const {
    std::vector<uint32_t> kept = {0};
    size_t next = 1;
    for (uint32_t i = 0; i != n_ - 1;) {
      const uint32_t limit = std::min(forced_[next], i + cap_);
      uint32_t j = limit;
      while (!valid(i, j, whole(e2))) --j;
      kept.push_back(i = j);
      if (i == forced_[next]) ++next;
    }
    return kept;
  }

  std::vector<uint32_t> search() {
    Uint128 low = 0, high = 1;
    bool too_many = false;
    while (greedy(high).size() > capacity_) {
      too_many = true;
      low = high;
      high *= 4;
    }
    while (too_many && high - low > std::max<Uint128>(1, high >> 10)) {
      const Uint128 middle = low + (high - low) / 2;
      (greedy(middle).size() > capacity_ ? low : high) = middle;
    }
    e2_ = high;
    return greedy(high);
  }

  // The farthest position between a and b (the first of equally far ones).
  uint32_t farthest(uint32_t a, uint32_t b) const {
    uint32_t best = a + 1;
    for (uint32_t k = a + 2; k < b; ++k) {
      if (compare(distance(k, a, b), distance(best, a, b)) > 0) best = k;
    }
    return best;
  }

  SquaredDistance deviation(uint32_t a, uint32_t b) const {
    return distance(farthest(a, b), a, b);
  }

  void top_up(std::vector<uint32_t>& kept) const {
    using Piece = std::pair<uint32_t, uint32_t>;
    std::vector<Piece> open, aside;
    for (size_t i = 1; i < kept.size(); ++i) {
      if (kept[i] - kept[i - 1] > 1) open.push_back({kept[i - 1], kept[i]});
    }
    auto take_farthest = [this](std::vector<Piece>& pieces) {
      size_t best = 0;
      for (size_t i = 1; i < pieces.size(); ++i) {
        const int order =
            compare(deviation(pieces[i].first, pieces[i].second),
                    deviation(pieces[best].first, pieces[best].second));
        if (order > 0 || (order == 0 && pieces[i].first < pieces[best].first)) {
          best = i;
        }
      }
      const Piece piece = pieces[best];
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(best));
      return piece;
    };
    auto fits = [this](uint32_t a, uint32_t b) {
      return b - a < 2 || compare(deviation(a, b), whole(e2_)) <= 0;
    };
    for (int phase = 0; phase < 2; ++phase) {
      if (phase == 1) open = aside;
      while (kept.size() < capacity_ && !open.empty()) {
        const auto [a, b] = take_farthest(open);
        const uint32_t m = farthest(a, b);
        if (phase == 0 && !(fits(a, m) && fits(m, b))) {
          aside.push_back({a, b});
          continue;
        }
        kept.push_back(m);
        if (m - a > 1) open.push_back({a, m});
        if (b - m > 1) open.push_back({m, b});
      }
    }
    std::sort(kept.begin(), kept.end());
  }

  // The distance of k from the segment a..b, as the rule sums it.
  double rule_distance(uint32_t k, uint32_t a, uint32_t b) const {
    const Int128 ux = x_of(p_[b]) - x_of(p_[a]), uy = y_of(p_[b]) - y_of(p_[a]);
    const Int128 vx = x_of(p_[k]) - x_of(p_[a]), vy = y_of(p_[k]) - y_of(p_[a]);
    const Int128 t = ux * vx + uy * vy, length = ux * ux + uy * uy;
    if (length == 0 || t <= 0) {
      return std::sqrt(static_cast<double>(vx * vx + vy * vy));
    }
    if (t >= length) {
      const Int128 wx = vx - ux, wy = vy - uy;
      return std::sqrt(static_cast<double>(wx * wx + wy * wy));
    }
    const Int128 cross = ux * vy - uy * vx;
    return static_cast<double>(cross < 0 ? -cross : cross) /
           std::sqrt(static_cast<double>(length));
  }

  void move(std::vector<uint32_t>& kept) const {
    for (int round = 0; round < 3; ++round) {
      SquaredDistance largest = whole(0);
      for (size_t s = 1; s < kept.size(); ++s) {
        if (kept[s] - kept[s - 1] < 2) continue;
        const SquaredDistance d = deviation(kept[s - 1], kept[s]);
        if (compare(d, largest) > 0) largest = d;
      }
      const SquaredDistance tolerance =
          compare(largest, whole(e2_)) > 0 ? largest : whole(e2_);
      bool moved = false;
      for (size_t s = 1; s + 1 < kept.size(); ++s) {
        const uint32_t a = kept[s - 1], c = kept[s], b = kept[s + 1];
        if (std::binary_search(forced_.begin(), forced_.end(), c)) continue;
        auto sum = [&](uint32_t j) {
          double total = 0;
          for (uint32_t k = a + 1; k < b; ++k) {
            if (k != j)
              total += k < j ? rule_distance(k, a, j) : rule_distance(k, j, b);
          }
          return total;
        };
        uint32_t best = c;
        double best_sum = sum(c);
        for (uint32_t j = std::max<uint32_t>(a + 1, c > 16 ? c - 16 : 0);
             j <= std::min(b - 1, c + 16); ++j) {
          if (!valid(a, j, tolerance) || !valid(j, b, tolerance)) continue;
          const double total = sum(j);
          if (total < best_sum || (total == best_sum && j < best)) {
            best_sum = total;
            best = j;
          }
        }
        if (best != c && best_sum < sum(c)) {
          kept[s] = best;
          moved = true;
        }
      }
      if (!moved) break;
    }
  }

  const std::vector<Position>& p_;
  const uint32_t n_;
  const uint32_t capacity_;
  std::vector<uint32_t> forced_;
  uint32_t cap_ = 0;
  Uint128 e2_ = 0;
};

std::vector<Position> by_reference(const std::vector<Position>& path,
                                   const std::vector<uint32_t>& leg_starts,
                                   uint32_t capacity) {
  return Reference(path, leg_starts, capacity).simplified();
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
  EXPECT_EQ(Reference(line, {}, 12).lookahead(), 8 * 1819u);
  EXPECT_EQ(Reference(line, {}, 100).lookahead(), 8 * 203u);
  EXPECT_EQ(Reference(line, {}, 1000).lookahead(), 1024u);
  // 97 leg starts at the beginning, then 19902 positions to the end, 3
  // steps across them: the cap that joins them within 100.
  std::vector<uint32_t> crowded;
  for (uint32_t i = 1; i <= 97; ++i) crowded.push_back(i);
  EXPECT_EQ(Reference(line, crowded, 100).lookahead(), 9951u);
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

#include "convert/simplify.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "convert/checked_array.h"
#include "convert/segment_distance.h"

namespace convert {

namespace {

constexpr uint32_t NONE = UINT32_MAX;

// The greedy walk looks at most this many positions ahead of the position
// it stands on, and at most LOOKAHEAD_SEGMENTS times the mean length of a
// segment of the capacity, whichever is more (Simplifier::lookahead()).
constexpr uint32_t MIN_LOOKAHEAD = 1024;
constexpr uint32_t LOOKAHEAD_SEGMENTS = 8;
// How far a kept position may move either way in one try.
constexpr uint32_t MOVE_REACH = 16;
constexpr int MOVE_ROUNDS = 3;

int64_t coordinate(uint32_t value) {
  return static_cast<int64_t>(static_cast<int32_t>(value));
}

// ---------------------------------------------------------------------------
// More route point starts than the capacity: the line through them alone is
// thinned by removing, one at a time, the one nearest to the segment between
// its current neighbours (the earlier on a tie), never the first or the last.

// A line position that may be removed. Its key is the distance_code() of its
// distance from the segment between its current neighbours; `denominator` is
// that distance's denominator when it is below 2^32, else 0.
struct Candidate {
  uint64_t key;
  uint32_t index;
  uint32_t denominator;
};

// The line as a doubly linked list over the positions still in it.
class Links {
 public:
  explicit Links(const Position* line) : line_(line) {}

  // Links the `size` positions in their order; false if memory is short.
  bool link(uint32_t size) {
    if (!previous_.resize(size) || !next_.resize(size)) return false;
    for (uint32_t i = 0; i < size; ++i) {
      previous_[i] = i == 0 ? NONE : i - 1;
      next_[i] = i + 1 == size ? NONE : i + 1;
    }
    return true;
  }

  uint32_t previous(uint32_t i) const { return previous_[i]; }
  uint32_t next(uint32_t i) const { return next_[i]; }

  void remove(uint32_t i) {
    next_[previous_[i]] = next_[i];
    previous_[next_[i]] = previous_[i];
  }

  // Position i as a candidate, with its distance from the segment between
  // its current neighbours.
  Candidate candidate(uint32_t i) const {
    const DistanceKey key =
        distance_key(line_[i], line_[previous_[i]], line_[next_[i]]);
    return {key.code, i, key.small_denominator};
  }

  // Whether a goes before b: the nearer, then the earlier. Keys decide
  // unless they are the same odd code; then two of the same small
  // denominator have the same distance (code_fixes_small_fraction), and
  // others are compared in full.
  bool before(const Candidate& a, const Candidate& b) const {
    if (a.key != b.key) return a.key < b.key;
    if ((a.key & 1) != 0 &&
        !(a.denominator != 0 && a.denominator == b.denominator &&
          code_fixes_small_fraction(a.key))) {
      const int order = compare(distance(a.index), distance(b.index));
      if (order != 0) return order < 0;
    }
    return a.index < b.index;
  }

 private:
  SquaredDistance distance(uint32_t i) const {
    return squared_distance(line_[i], line_[previous_[i]], line_[next_[i]]);
  }

  const Position* line_;
  CheckedArray<uint32_t> previous_;  // NONE before the first
  CheckedArray<uint32_t> next_;      // NONE after the last
};

// A min-heap of candidates that knows where each position's entry is, so
// that a key can change in place. Four children to a node make it half as
// deep as a binary heap, with the children side by side in memory.
class CandidateHeap {
 public:
  static constexpr size_t ARITY = 4;

  explicit CandidateHeap(const Links& order) : order_(order) {}

  // Room for `count` entries and for the slots of `positions`; false if
  // memory is short.
  bool reserve(size_t count, uint32_t positions) {
    if (!heap_.reserve(count) || !slot_.resize(positions)) return false;
    for (uint32_t i = 0; i < positions; ++i) slot_[i] = NONE;
    return true;
  }
  void add(const Candidate& candidate) { heap_.push_back(candidate); }

  // Makes the entries added a heap.
  void order() {
    for (size_t i = 0; i < heap_.size(); ++i) {
      slot_[heap_[i].index] = static_cast<uint32_t>(i);
    }
    for (size_t i = heap_.size() / ARITY + 1; i-- > 0;) sift_down(i);
  }

  const Candidate& top() const { return heap_[0]; }

  void pop() {
    slot_[heap_[0].index] = NONE;
    heap_[0] = heap_.back();
    heap_.resize(heap_.size() - 1);
    if (!heap_.empty()) {
      slot_[heap_[0].index] = 0;
      sift_down(0);
    }
  }

  // Gives a position its new distance.
  void change(const Candidate& candidate) {
    const size_t i = slot_[candidate.index];
    const uint64_t old = heap_[i].key;
    heap_[i] = candidate;
    if (candidate.key < old) {
      sift_up(i);
    } else if (candidate.key > old) {
      sift_down(i);
    } else if ((candidate.key & 1) != 0 && sift_up(i) == i) {
      // The same odd code may stand for another distance, nearer or not.
      sift_down(i);
    }
  }

 private:
  void place(size_t i, const Candidate& candidate) {
    heap_[i] = candidate;
    slot_[candidate.index] = static_cast<uint32_t>(i);
  }

  // Returns where the entry ends up.
  size_t sift_up(size_t i) {
    Candidate moving = heap_[i];
    while (i > 0) {
      size_t parent = (i - 1) / ARITY;
      if (!order_.before(moving, heap_[parent])) break;
      place(i, heap_[parent]);
      i = parent;
    }
    place(i, moving);
    return i;
  }

  void sift_down(size_t i) {
    Candidate moving = heap_[i];
    const size_t size = heap_.size();
    for (;;) {
      size_t first = ARITY * i + 1;
      if (first >= size) break;
      size_t child = first;
      size_t end = std::min(first + ARITY, size);
      for (size_t other = first + 1; other < end; ++other) {
        if (order_.before(heap_[other], heap_[child])) child = other;
      }
      if (!order_.before(heap_[child], moving)) break;
      place(i, heap_[child]);
      i = child;
    }
    place(i, moving);
  }

  const Links& order_;
  CheckedArray<Candidate> heap_;
  CheckedArray<uint32_t> slot_;  // where each position's entry is, or NONE
};

// Thins the line of `size` positions to `capacity` (at least 2, below
// size); `kept` becomes the indices kept, in order. False if memory is
// short.
bool thin_nearest(const Position* line, uint32_t size, uint32_t capacity,
                  CheckedArray<uint32_t>& kept) {
  const uint32_t last = size - 1;
  Links links(line);
  CandidateHeap heap(links);
  if (!links.link(size) || !heap.reserve(size - 2, size)) return false;
  for (uint32_t i = 1; i < last; ++i) heap.add(links.candidate(i));
  heap.order();
  for (uint32_t left = size; left > capacity; --left) {
    const uint32_t i = heap.top().index;
    heap.pop();
    links.remove(i);
    // Until its own change, the second neighbour keeps its old key; where
    // keys tie it is compared by its new distance, so it is ordered the same
    // way throughout the first one's change.
    const uint32_t previous = links.previous(i);
    const uint32_t next = links.next(i);
    if (previous != 0) heap.change(links.candidate(previous));
    if (next != last) heap.change(links.candidate(next));
  }
  if (!kept.resize(capacity)) return false;
  size_t count = 0;
  for (uint32_t i = 0; i != NONE; i = links.next(i)) kept[count++] = i;
  return true;
}

// ---------------------------------------------------------------------------
// Tolerances.

// A squared distance that positions are held to: exactly, as a double (a
// few units in the last place off), and as a 64-bit integer when it is a
// whole number of at most 2^62, which the arithmetic of a narrow path
// (Simplifier::narrow_) compares in 128 bits.
struct Tolerance {
  SquaredDistance exact;
  double approximate;
  uint64_t small;
  bool is_small;
};

constexpr uint64_t SMALL_TOLERANCE = uint64_t{1} << 62;

Tolerance tolerance_of(const SquaredDistance& distance) {
  Tolerance tolerance;
  tolerance.exact = distance;
  tolerance.approximate =
      nearest_double(distance.numerator) / nearest_double(distance.denominator);
  const Wide& n = distance.numerator;
  const Wide& d = distance.denominator;
  tolerance.is_small =
      d.limb[0] == 1 && (d.limb[1] | d.limb[2] | d.limb[3]) == 0 &&
      (n.limb[1] | n.limb[2] | n.limb[3]) == 0 && n.limb[0] <= SMALL_TOLERANCE;
  tolerance.small = tolerance.is_small ? n.limb[0] : 0;
  return tolerance;
}

// The whole squared distance `value` as a tolerance.
Tolerance tolerance_of(const Wide& value) {
  SquaredDistance distance;
  distance.numerator = value;
  distance.denominator.limb[0] = 1;
  return tolerance_of(distance);
}

// The squared distance of p from the segment a..b taken apart as the rule
// takes it, where every coordinate difference is below 2^30 in magnitude:
// then it is `whole` (|p - a|^2 or |p - b|^2) when `length` is 0, else
// cross^2 / length, |cross| and length (|b - a|^2) below 2^61.
struct NarrowDistance {
  uint64_t whole;
  uint64_t cross;
  uint64_t length;
};

inline NarrowDistance narrow_distance(const Position& p, const Position& a,
                                      const Position& b) {
  const int64_t ux = coordinate(b.first) - coordinate(a.first);
  const int64_t uy = coordinate(b.second) - coordinate(a.second);
  const int64_t vx = coordinate(p.first) - coordinate(a.first);
  const int64_t vy = coordinate(p.second) - coordinate(a.second);
  const int64_t along = ux * vx + uy * vy;
  const int64_t length = ux * ux + uy * uy;
  if (along <= 0) {  // length 0 gives along 0
    return {static_cast<uint64_t>(vx * vx + vy * vy), 0, 0};
  }
  if (along >= length) {
    const int64_t wx = vx - ux;
    const int64_t wy = vy - uy;
    return {static_cast<uint64_t>(wx * wx + wy * wy), 0, 0};
  }
  const int64_t cross = ux * vy - uy * vx;
  return {0, static_cast<uint64_t>(cross < 0 ? -cross : cross),
          static_cast<uint64_t>(length)};
}

// Whether a narrow distance is at most the small tolerance e2: exact.
inline bool narrow_within(const NarrowDistance& d, uint64_t e2) {
  if (d.length == 0) return d.whole <= e2;
  uint64_t square_high, bound_high;
  const uint64_t square_low = multiply_64(d.cross, d.cross, square_high);
  const uint64_t bound_low = multiply_64(e2, d.length, bound_high);
  return square_high != bound_high ? square_high < bound_high
                                   : square_low <= bound_low;
}

// The narrow distance as segment_distance() computes it; `root` is
// sqrt(length) as a double, the same for every position of a segment.
inline double narrow_double(const NarrowDistance& d, double root) {
  if (d.length == 0) return std::sqrt(static_cast<double>(d.whole));
  return static_cast<double>(d.cross) / root;
}

// A relative margin far above the rounding errors of the few double
// operations that the filters below make (each below 2^-50).
constexpr double MARGIN = 1.0 / (uint64_t{1} << 30);
// The angle, in radians, by which each cone of the greedy walk's wedge is
// widened beyond its tolerance: far above the rounding of its sides.
constexpr double ANGLE_MARGIN = 1.0 / (uint64_t{1} << 40);

// A segment of the result, with its farthest position and that position's
// distance_code().
struct Segment {
  uint64_t code;
  uint32_t start;
  uint32_t end;
  uint32_t farthest;
};

// ---------------------------------------------------------------------------

class Simplifier {
 public:
  Simplifier(const Position* path, uint32_t size, uint32_t capacity)
      : path_(path), size_(size), last_(size - 1), capacity_(capacity) {}

  // The indices kept, in order; false if memory is short.
  bool run(const uint32_t* leg_starts, size_t leg_count,
           CheckedArray<uint32_t>& kept);

 private:
  bool find_forced(const uint32_t* leg_starts, size_t leg_count);
  void find_extent();
  uint32_t lookahead() const;

  bool within(uint32_t k, uint32_t a, uint32_t b,
              const Tolerance& tolerance) const;
  bool valid(uint32_t a, uint32_t b, const Tolerance& tolerance);
  uint32_t furthest(uint32_t i, uint32_t limit, const Tolerance& tolerance,
                    double e);
  uint32_t greedy(const Wide& e2, uint32_t* out);
  bool search(CheckedArray<uint32_t>& kept);

  Segment segment(uint32_t start, uint32_t end) const;
  SquaredDistance deviation(const Segment& segment) const {
    return squared_distance(path_[segment.farthest], path_[segment.start],
                            path_[segment.end]);
  }
  bool farther(const Segment& x, const Segment& y) const;
  bool top_up(CheckedArray<uint32_t>& kept);

  bool cost(uint32_t a, uint32_t b, uint32_t j, const Tolerance& tolerance,
            bool check, double cutoff, double& sum) const;
  bool move(CheckedArray<uint32_t>& kept);

  const Position* path_;
  const uint32_t size_;
  const uint32_t last_;
  const uint32_t capacity_;
  // 0, each leg start and the last index: ascending, each once.
  CheckedArray<uint32_t> forced_;
  // Whether every two positions differ by less than 2^30 in each coordinate,
  // as in all but routes that span a quarter of the coordinate range: their
  // distances take 64-bit arithmetic.
  bool narrow_ = false;
  uint32_t lookahead_ = 0;
  Wide tolerance_;  // E2, that the search found
  CheckedArray<uint32_t> candidates_;
  uint32_t witness_ = 0;  // the position that failed the last valid()
};

bool Simplifier::find_forced(const uint32_t* leg_starts, size_t leg_count) {
  if (!forced_.reserve(leg_count + 2)) return false;
  forced_.push_back(0);
  for (size_t i = 0; i < leg_count; ++i) {
    const uint32_t index = leg_starts[i];
    if (index > forced_.back() && index < last_) forced_.push_back(index);
  }
  forced_.push_back(last_);
  return true;
}

void Simplifier::find_extent() {
  int64_t low_x = coordinate(path_[0].first), high_x = low_x;
  int64_t low_y = coordinate(path_[0].second), high_y = low_y;
  for (uint32_t i = 1; i < size_; ++i) {
    const int64_t x = coordinate(path_[i].first);
    const int64_t y = coordinate(path_[i].second);
    low_x = std::min(low_x, x);
    high_x = std::max(high_x, x);
    low_y = std::min(low_y, y);
    high_y = std::max(high_y, y);
  }
  constexpr int64_t NARROW = int64_t{1} << 30;
  narrow_ = high_x - low_x < NARROW && high_y - low_y < NARROW;
}

// The lookahead cap: the larger of MIN_LOOKAHEAD and LOOKAHEAD_SEGMENTS
// times the mean length of a segment of the capacity, ceil((n - 1) / (N -
// 1)), raised where needed to the least with which the forced positions
// alone could be joined within the capacity: the walk, which never steps
// past a forced position, steps ceil(gap / cap) times across each gap
// between two of them.
uint32_t Simplifier::lookahead() const {
  const uint64_t mean = (uint64_t{last_} + capacity_ - 2) / (capacity_ - 1);
  uint64_t cap = std::max<uint64_t>(MIN_LOOKAHEAD, LOOKAHEAD_SEGMENTS * mean);
  auto steps = [this](uint64_t reach) {
    uint64_t count = 1;
    for (size_t i = 1; i < forced_.size(); ++i) {
      count += (forced_[i] - forced_[i - 1] + reach - 1) / reach;
    }
    return count;
  };
  if (steps(cap) > capacity_) {
    // The largest gap always fits: then the count is the forced positions'.
    uint64_t low = cap, high = last_;
    while (high - low > 1) {
      const uint64_t middle = low + (high - low) / 2;
      (steps(middle) > capacity_ ? low : high) = middle;
    }
    cap = high;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(cap, last_));
}

bool Simplifier::within(uint32_t k, uint32_t a, uint32_t b,
                        const Tolerance& tolerance) const {
  if (narrow_) {
    const NarrowDistance d = narrow_distance(path_[k], path_[a], path_[b]);
    if (tolerance.is_small) return narrow_within(d, tolerance.small);
    // A tolerance that is a fraction: doubles decide all but a near tie.
    const double square = d.length == 0 ? static_cast<double>(d.whole)
                                        : static_cast<double>(d.cross) *
                                              static_cast<double>(d.cross) /
                                              static_cast<double>(d.length);
    if (square < tolerance.approximate * (1 - MARGIN)) return true;
    if (square > tolerance.approximate * (1 + MARGIN)) return false;
  }
  return compare(squared_distance(path_[k], path_[a], path_[b]),
                 tolerance.exact) <= 0;
}

// Whether every position strictly between a and b is within the tolerance
// of the segment a..b. The one that failed the last time is tried first:
// it often fails again.
bool Simplifier::valid(uint32_t a, uint32_t b, const Tolerance& tolerance) {
  if (witness_ > a && witness_ < b && !within(witness_, a, b, tolerance)) {
    return false;
  }
  for (uint32_t k = a + 1; k < b; ++k) {
    if (!within(k, a, b, tolerance)) {
      witness_ = k;
      return false;
    }
  }
  return true;
}

// The largest j from i + 1 to `limit` with valid(i, j). The positions ahead
// are scanned with a wedge of the directions from p_i that a valid segment
// may take: a segment whose end is valid passes within the tolerance e of
// each position p_k before that end, so where |p_k - p_i| > e it points
// within asin(e / |p_k - p_i|) of p_k's direction (its cone). The wedge is
// the cones' intersection, in doubles, each cone widened by a margin that
// covers their rounding: an end outside it, or nearer to p_i than the
// farthest position before it less e, can't be valid, and once the wedge
// is empty no later end can be. The ends left are tested exactly, the last
// first.
uint32_t Simplifier::furthest(uint32_t i, uint32_t limit,
                              const Tolerance& tolerance, double e) {
  if (limit == i + 1) return limit;
  const int64_t origin_x = coordinate(path_[i].first);
  const int64_t origin_y = coordinate(path_[i].second);
  const double wide_e = e * (1 + MARGIN);
  size_t count = 0;
  bool open = false;  // whether some cone bounds the wedge
  // The wedge's sides: from the right one counterclockwise to the left one,
  // less than half a turn.
  double right_x = 0, right_y = 0, left_x = 0, left_y = 0;
  double reach = 0;  // the farthest position from p_i so far
  auto cross = [](double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
  };
  for (uint32_t k = i + 1;; ++k) {
    // Exact: differences below 2^33.
    const auto vx = static_cast<double>(coordinate(path_[k].first) - origin_x);
    const auto vy = static_cast<double>(coordinate(path_[k].second) - origin_y);
    const double r2 = vx * vx + vy * vy;
    const double r = std::sqrt(r2);
    bool candidate = reach <= (r + wide_e) * (1 + MARGIN);
    if (candidate && open) {
      candidate = r2 != 0 && cross(right_x, right_y, vx, vy) >= 0 &&
                  cross(vx, vy, left_x, left_y) >= 0;
    }
    if (candidate) candidates_[count++] = k;
    if (k == limit) break;
    // The cone's half width, sin = s / r, widened; one too wide to bound
    // the wedge safely bounds nothing.
    const double s = wide_e + r * ANGLE_MARGIN;
    if (s < 0.99 * r) {
      const double c = std::sqrt(r2 - s * s);
      const double cone_right_x = c * vx + s * vy;
      const double cone_right_y = c * vy - s * vx;
      const double cone_left_x = c * vx - s * vy;
      const double cone_left_y = c * vy + s * vx;
      if (!open) {
        right_x = cone_right_x;
        right_y = cone_right_y;
        left_x = cone_left_x;
        left_y = cone_left_y;
        open = true;
      } else {
        // Each side of the intersection of two arcs shorter than half a
        // turn is that of the one that lies in the other.
        auto inside = [&cross](double x, double y, double from_x, double from_y,
                               double to_x, double to_y) {
          return cross(from_x, from_y, x, y) >= 0 &&
                 cross(x, y, to_x, to_y) >= 0;
        };
        const bool right_stays = inside(right_x, right_y, cone_right_x,
                                        cone_right_y, cone_left_x, cone_left_y);
        const bool cone_right_in = inside(cone_right_x, cone_right_y, right_x,
                                          right_y, left_x, left_y);
        const bool left_stays = inside(left_x, left_y, cone_right_x,
                                       cone_right_y, cone_left_x, cone_left_y);
        const bool cone_left_in =
            inside(cone_left_x, cone_left_y, right_x, right_y, left_x, left_y);
        if (!(right_stays || cone_right_in) || !(left_stays || cone_left_in)) {
          break;
        }
        if (!right_stays) {
          right_x = cone_right_x;
          right_y = cone_right_y;
        }
        if (!left_stays) {
          left_x = cone_left_x;
          left_y = cone_left_y;
        }
      }
    }
    reach = std::max(reach, r);
  }
  // i + 1 is always among them, and valid.
  while (count > 1) {
    const uint32_t j = candidates_[--count];
    if (valid(i, j, tolerance)) return j;
  }
  return i + 1;
}

// GREEDY(e2): from 0, the largest valid end up to the next forced position
// and within the lookahead, to the last. Puts the indices kept in `out` and
// returns their count, or NONE as soon as there would be more than the
// capacity.
uint32_t Simplifier::greedy(const Wide& e2, uint32_t* out) {
  const Tolerance tolerance = tolerance_of(e2);
  const double e = std::sqrt(tolerance.approximate);
  uint32_t count = 0;
  out[count++] = 0;
  size_t next = 1;  // forced_[next] is the next forced index after i
  for (uint32_t i = 0; i != last_;) {
    const uint32_t forced = forced_[next];
    const uint32_t limit = forced - i > lookahead_ ? i + lookahead_ : forced;
    i = furthest(i, limit, tolerance, e);
    if (count == capacity_) return NONE;
    out[count++] = i;
    if (i == forced) ++next;
  }
  return count;
}

// The tolerance E2 and the walk's result K0 at it: e2 from 1, times 4 until
// the walk keeps at most the capacity, then halves between the last that
// kept too many and the first that fitted until they are within hi / 1024
// (or 1) of each other; E2 is the smallest that fitted.
bool Simplifier::search(CheckedArray<uint32_t>& kept) {
  CheckedArray<uint32_t> trial;
  if (!kept.resize(capacity_) || !trial.resize(capacity_)) return false;
  // The tolerances tried are whole squared distances, which may pass 2^64
  // (a squared distance is below 2^65).
  Wide one;
  one.limb[0] = 1;
  Wide low, high = one;
  uint32_t count = greedy(high, kept.data());
  bool any_too_many = false;
  while (count == NONE) {
    any_too_many = true;
    low = high;
    high = shift_left(high, 2);
    count = greedy(high, kept.data());
  }
  uint32_t best = count;
  if (any_too_many) {
    bool lost;
    for (;;) {
      const Wide gap = subtract(high, low);
      Wide enough = shift_right(high, 10, lost);
      if (compare_wide(enough, one) < 0) enough = one;
      if (compare_wide(enough, gap) >= 0) break;
      const Wide middle = add(low, shift_right(gap, 1, lost));
      const uint32_t fitted = greedy(middle, trial.data());
      if (fitted == NONE) {
        low = middle;
      } else {
        high = middle;
        best = fitted;
        std::copy(trial.data(), trial.data() + fitted, kept.data());
      }
    }
  }
  tolerance_ = high;
  kept.resize(best);
  return true;
}

// The segment from start to end (end > start + 1) with its farthest
// position, the first of equally far ones.
Segment Simplifier::segment(uint32_t start, uint32_t end) const {
  const Position& a = path_[start];
  const Position& b = path_[end];
  Segment result{distance_key(path_[start + 1], a, b).code, start, end,
                 start + 1};
  for (uint32_t k = start + 2; k < end; ++k) {
    const uint64_t code = distance_key(path_[k], a, b).code;
    if (code > result.code ||
        (code == result.code && (code & 1) != 0 &&
         compare(squared_distance(path_[k], a, b), deviation(result)) > 0)) {
      result.code = code;
      result.farthest = k;
    }
  }
  return result;
}

// Whether x is split before y: the farther first, then the lower start.
bool Simplifier::farther(const Segment& x, const Segment& y) const {
  if (x.code != y.code) return x.code > y.code;
  if ((x.code & 1) != 0) {
    const int order = compare(deviation(x), deviation(y));
    if (order != 0) return order > 0;
  }
  return x.start < y.start;
}

// Adds positions to K0 until it has the capacity: the segment with the
// largest deviation is split at its farthest position, if both halves stay
// within E2; otherwise it is set aside. When no segment is left to split,
// those set aside are split the same way, without that condition.
bool Simplifier::top_up(CheckedArray<uint32_t>& kept) {
  const size_t start_count = kept.size();
  if (start_count == capacity_) return true;
  CheckedArray<Segment> heap, aside;
  if (!heap.reserve(capacity_) || !aside.reserve(capacity_) ||
      !kept.reserve(capacity_)) {
    return false;
  }
  const SquaredDistance limit = tolerance_of(tolerance_).exact;
  auto after = [this](const Segment& x, const Segment& y) {
    return farther(y, x);
  };
  auto push = [&heap, &after, this](uint32_t start, uint32_t end) {
    if (end - start < 2) return;
    heap.push_back(segment(start, end));
    std::push_heap(heap.data(), heap.data() + heap.size(), after);
  };
  auto pop = [&heap, &after]() {
    std::pop_heap(heap.data(), heap.data() + heap.size(), after);
    const Segment top = heap.back();
    heap.resize(heap.size() - 1);
    return top;
  };
  for (size_t i = 1; i < start_count; ++i) push(kept[i - 1], kept[i]);
  auto fits = [this, &limit](uint32_t start, uint32_t end) {
    return end - start < 2 ||
           compare(deviation(segment(start, end)), limit) <= 0;
  };
  while (kept.size() < capacity_ && !heap.empty()) {
    const Segment top = pop();
    if (fits(top.start, top.farthest) && fits(top.farthest, top.end)) {
      kept.push_back(top.farthest);
      push(top.start, top.farthest);
      push(top.farthest, top.end);
    } else {
      aside.push_back(top);
    }
  }
  heap.clear();
  for (const Segment& s : aside) heap.push_back(s);
  std::make_heap(heap.data(), heap.data() + heap.size(), after);
  while (kept.size() < capacity_ && !heap.empty()) {
    const Segment top = pop();
    kept.push_back(top.farthest);
    push(top.start, top.farthest);
    push(top.farthest, top.end);
  }
  std::sort(kept.data(), kept.data() + kept.size());
  return true;
}

// With j in place of the kept position between a and b: whether both
// segments a..j and j..b stay within the tolerance (when `check`), and the
// sum of the distances of the positions strictly between a and b to their
// segment, in index order, in `sum`. False as soon as either fails, or the
// sum reaches `cutoff` (a sum of distances never falls as it is added to).
bool Simplifier::cost(uint32_t a, uint32_t b, uint32_t j,
                      const Tolerance& tolerance, bool check, double cutoff,
                      double& sum) const {
  double total = 0;
  for (int half = 0; half < 2; ++half) {
    const uint32_t start = half == 0 ? a : j;
    const uint32_t end = half == 0 ? j : b;
    if (narrow_) {
      const Position& pa = path_[start];
      const Position& pb = path_[end];
      const int64_t ux = coordinate(pb.first) - coordinate(pa.first);
      const int64_t uy = coordinate(pb.second) - coordinate(pa.second);
      const double root = std::sqrt(static_cast<double>(ux * ux + uy * uy));
      for (uint32_t k = start + 1; k < end; ++k) {
        const NarrowDistance d = narrow_distance(path_[k], pa, pb);
        if (check && !(tolerance.is_small ? narrow_within(d, tolerance.small)
                                          : within(k, start, end, tolerance))) {
          return false;
        }
        total += narrow_double(d, root);
        if (total >= cutoff) return false;
      }
    } else {
      for (uint32_t k = start + 1; k < end; ++k) {
        if (check && !within(k, start, end, tolerance)) return false;
        total += segment_distance(path_[k], path_[start], path_[end]);
        if (total >= cutoff) return false;
      }
    }
  }
  sum = total;
  return true;
}

// Up to MOVE_ROUNDS rounds, until one moves nothing: each kept position that
// is not forced, in order, moves to the position within MOVE_REACH of it,
// between its neighbours, that gives the smallest sum of distances of the
// positions between them (cost()), the first of equal ones, if that sum is
// smaller than where it is; both new segments must stay within the larger
// of E2 and D, the result's largest deviation at the start of the round.
bool Simplifier::move(CheckedArray<uint32_t>& kept) {
  const size_t count = kept.size();
  CheckedArray<uint8_t> fixed;
  if (!fixed.resize(count)) return false;
  for (size_t s = 0, f = 0; s < count; ++s) {
    while (forced_[f] < kept[s]) ++f;
    fixed[s] = forced_[f] == kept[s] ? 1 : 0;
  }
  const Tolerance e2 = tolerance_of(tolerance_);
  for (int round = 0; round < MOVE_ROUNDS; ++round) {
    Segment widest{0, 0, 0, 0};
    bool any = false;
    for (size_t s = 1; s < count; ++s) {
      if (kept[s] - kept[s - 1] < 2) continue;
      const Segment next = segment(kept[s - 1], kept[s]);
      if (!any || farther(next, widest)) widest = next;
      any = true;
    }
    if (!any) return true;
    const SquaredDistance largest = deviation(widest);
    const Tolerance tolerance =
        compare(largest, e2.exact) > 0 ? tolerance_of(largest) : e2;
    bool moved = false;
    for (size_t s = 1; s + 1 < count; ++s) {
      if (fixed[s] != 0) continue;
      const uint32_t a = kept[s - 1];
      const uint32_t c = kept[s];
      const uint32_t b = kept[s + 1];
      const uint32_t low = std::max(a + 1, c > MOVE_REACH ? c - MOVE_REACH : 0);
      const uint32_t high = c + std::min(MOVE_REACH, b - 1 - c);
      if (low == high) continue;
      double best;
      cost(a, b, c, tolerance, false, HUGE_VAL, best);
      uint32_t best_j = c;
      for (uint32_t j = low; j <= high; ++j) {
        double sum;
        if (j != c && cost(a, b, j, tolerance, true, best, sum)) {
          best = sum;
          best_j = j;
        }
      }
      if (best_j != c) {
        kept[s] = best_j;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return true;
}

bool Simplifier::run(const uint32_t* leg_starts, size_t leg_count,
                     CheckedArray<uint32_t>& kept) {
  if (!find_forced(leg_starts, leg_count)) return false;
  if (forced_.size() > capacity_) {
    CheckedArray<Position> line;
    if (!line.resize(forced_.size())) return false;
    for (size_t i = 0; i < forced_.size(); ++i) line[i] = path_[forced_[i]];
    if (!thin_nearest(line.data(), static_cast<uint32_t>(forced_.size()),
                      capacity_, kept)) {
      return false;
    }
    for (size_t s = 0; s < kept.size(); ++s) kept[s] = forced_[kept[s]];
    return true;
  }
  find_extent();
  lookahead_ = lookahead();
  if (!candidates_.resize(size_t{lookahead_} + 1)) return false;
  return search(kept) && top_up(kept) && move(kept);
}

}  // namespace

bool simplify_path(Position* path, size_t& path_size, uint32_t capacity,
                   const uint32_t* leg_starts, size_t leg_count,
                   TrackObserver* removed) {
  if (path_size <= capacity) return true;
  const auto size = static_cast<uint32_t>(path_size);
  CheckedArray<uint32_t> kept;
  if (!Simplifier(path, size, capacity).run(leg_starts, leg_count, kept)) {
    return false;
  }
  if (removed != nullptr) {
    // Each run of removed positions lies between two kept ones.
    for (size_t s = 1; s < kept.size(); ++s) {
      const uint32_t after = kept[s - 1] + 1;
      if (after != kept[s]) {
        removed->positions_removed(&path[after], kept[s] - after);
      }
    }
  }
  for (size_t s = 0; s < kept.size(); ++s) path[s] = path[kept[s]];
  path_size = kept.size();
  return true;
}

bool simplify_path(std::vector<Position>& path, uint32_t capacity,
                   const std::vector<uint32_t>& leg_starts,
                   TrackObserver* removed) {
  size_t size = path.size();
  if (!simplify_path(path.data(), size, capacity, leg_starts.data(),
                     leg_starts.size(), removed)) {
    return false;
  }
  path.resize(size);
  return true;
}

}  // namespace convert

#include "convert/simplify.h"

#include <algorithm>
#include <cstddef>

#include "convert/checked_array.h"
#include "convert/segment_distance.h"

namespace convert {

namespace {

constexpr uint32_t NONE = UINT32_MAX;
// Set in the key of a leg start: above every distance code, so that a leg
// start goes only after every other position.
constexpr uint64_t LEG_START = uint64_t{1} << 63;

// A position that may be removed. Its key is the distance_code() of its
// distance from the segment between its current neighbours, with LEG_START
// set for a leg start; `denominator` is that distance's denominator when it
// is below 2^32, else 0.
struct Candidate {
  uint64_t key;
  uint32_t index;
  uint32_t denominator;
};

// The path as a doubly linked list over the positions still in it, and the
// order in which they go.
class Links {
 public:
  explicit Links(const Position* path) : path_(path) {}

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
  // its current neighbours; not a leg start.
  Candidate candidate(uint32_t i) const {
    const DistanceKey key =
        distance_key(path_[i], path_[previous_[i]], path_[next_[i]]);
    return {key.code, i, key.small_denominator};
  }

  // Whether a goes before b: a position that is not a leg start before one
  // that is, then the nearer, then the earlier. Keys decide unless they are
  // the same odd code; then two of the same small denominator have the same
  // distance (code_fixes_small_fraction), and others are compared in full.
  // Positions that lie alike between their neighbours, as along a regular
  // curve, have such equal distances.
  bool before(const Candidate& a, const Candidate& b) const {
    if (a.key != b.key) return a.key < b.key;
    if ((a.key & 1) != 0 &&
        !(a.denominator != 0 && a.denominator == b.denominator &&
          code_fixes_small_fraction(a.key & ~LEG_START))) {
      const int order = compare(distance(a.index), distance(b.index));
      if (order != 0) return order < 0;
    }
    return a.index < b.index;
  }

 private:
  SquaredDistance distance(uint32_t i) const {
    return squared_distance(path_[i], path_[previous_[i]], path_[next_[i]]);
  }

  const Position* path_;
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

  // The entries, in any order, before order(): room for `count` of them
  // and for the slots of `positions`; false if memory is short.
  bool reserve(size_t count, uint32_t positions) {
    if (!heap_.reserve(count) || !slot_.resize(positions)) return false;
    for (uint32_t i = 0; i < positions; ++i) slot_[i] = NONE;
    return true;
  }
  void add(const Candidate& candidate) { heap_.push_back(candidate); }
  Candidate& back() { return heap_.back(); }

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

  // Gives a position its new distance; a leg start stays one.
  void change(const Candidate& candidate) {
    const size_t i = slot_[candidate.index];
    const uint64_t old = heap_[i].key;
    const uint64_t key = (old & LEG_START) | candidate.key;
    heap_[i] = {key, candidate.index, candidate.denominator};
    if (key < old) {
      sift_up(i);
    } else if (key > old) {
      sift_down(i);
    } else if ((key & 1) != 0 && sift_up(i) == i) {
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

}  // namespace

bool simplify_path(Position* path, size_t& path_size, uint32_t capacity,
                   const uint32_t* leg_starts, size_t leg_count,
                   TrackObserver* removed) {
  if (path_size <= capacity) return true;
  const auto size = static_cast<uint32_t>(path_size);
  const uint32_t last = size - 1;
  Links links(path);
  CandidateHeap heap(links);
  if (!links.link(size) || !heap.reserve(size - 2, size)) return false;
  // Every position between the ends may go.
  const uint32_t* leg = leg_starts;
  const uint32_t* const legs_end = leg_starts + leg_count;
  for (uint32_t i = 1; i < last; ++i) {
    while (leg != legs_end && *leg < i) ++leg;
    const bool leg_start = leg != legs_end && *leg == i;
    heap.add(links.candidate(i));
    if (leg_start) heap.back().key |= LEG_START;
  }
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

  if (removed != nullptr) {
    // Each run of removed positions lies between two kept ones.
    for (uint32_t i = links.next(0); i != NONE; i = links.next(i)) {
      const uint32_t after = links.previous(i) + 1;
      if (after != i) removed->positions_removed(&path[after], i - after);
    }
  }
  size_t kept = 0;
  for (uint32_t i = 0; i != NONE; i = links.next(i)) path[kept++] = path[i];
  path_size = kept;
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

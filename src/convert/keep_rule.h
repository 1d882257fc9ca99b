// The rule that decides which of a route's link points its track keeps.
//
// A route's track holds the positions of its link points in stored order.
// A position that repeats the last kept one is dropped, across route points
// too. Once `capacity` positions are kept the track is full: every link
// point that comes after that, repeated or not, is dropped beyond the
// capacity, and counted. A cut track loses those; a split or simplified
// route keeps them after all, by the same repeat rule, and for it the count
// only tells that the route is longer than one track.
//
// The track builder keeps positions by this rule and the listing counts
// them by it, so both always agree on what a route becomes.

#ifndef RTETRK_CONVERT_KEEP_RULE_H_
#define RTETRK_CONVERT_KEEP_RULE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/position.h"
#include "convert/predict.h"

namespace convert {

class KeepRule {
 public:
  explicit KeepRule(uint64_t capacity) : capacity_(capacity) {}

  // Starts a new route; nothing of the route before carries over.
  void begin_route() {
    kept_ = 0;
    dropped_ = 0;
  }

  // How many more link points can come before the track is full. Each of
  // them is kept unless it repeats the position before it.
  uint64_t room() const { return kept_ < capacity_ ? capacity_ - kept_ : 0; }

  // Takes the next `count` link points' positions as long as there is room,
  // and puts those kept at `out`, which has room for min(count, room())
  // positions. Returns how many were kept, and in `taken` how many link
  // points were taken; those not taken are all beyond the capacity.
  size_t keep_until_full(const Position* positions, size_t count, Position* out,
                         size_t& taken) {
    Position* stored = out;
    taken = 0;
    while (taken != count && kept_ < capacity_) {
      const size_t run = static_cast<size_t>(
          std::min<uint64_t>(count - taken, capacity_ - kept_));
      stored = keep_run(positions + taken, run, stored);
      taken += run;
    }
    return static_cast<size_t>(stored - out);
  }

  // Takes the next `count` link points' positions, those beyond the capacity
  // too, and puts those kept at `out`, which has room for `count` positions.
  // Returns how many were kept.
  size_t keep(const Position* positions, size_t count, Position* out) {
    size_t taken;
    size_t kept = keep_until_full(positions, count, out, taken);
    if (taken != count) {
      dropped_ += count - taken;
      kept += static_cast<size_t>(
          keep_run(positions + taken, count - taken, out + kept) -
          (out + kept));
    }
    return kept;
  }

  // Counts `count` link points beyond the capacity that are not kept: the
  // rest of a cut route's, once keep_until_full() has left them.
  void drop(uint64_t count) { dropped_ += count; }

  // Of the current route: the positions kept, and the link points dropped
  // beyond the capacity, those that came once the track was full.
  uint64_t kept() const { return kept_; }
  uint64_t dropped() const { return dropped_; }

 private:
  // A position's 8 bytes as one word, for comparing and copying it whole.
  static uint64_t word_of(const Position& position) {
    static_assert(sizeof(Position) == sizeof(uint64_t), "two packed u32");
    uint64_t word;
    std::memcpy(&word, &position, sizeof word);
    return word;
  }

  // Keeps each of `count` positions that does not repeat the one before,
  // putting it at `out`; returns the end of what was kept.
  Position* keep_run(const Position* positions, size_t count, Position* out) {
    if (count == 0) return out;
    const Position* next = positions;
    const Position* const end = positions + count;
    Position* stored = out;
    uint64_t last = last_;
    // The first position of a route has nothing before it to repeat.
    if (kept_ == 0) {
      last = word_of(*next++);
      std::memcpy(static_cast<void*>(stored++), &last, sizeof last);
    }
    // Each position is compared as one 64-bit word. It is stored in any
    // case and kept by a branch, which is predicted (repeats are rare), so
    // that where the next one goes is not waited for.
    for (; next != end; ++next) {
      const uint64_t word = word_of(*next);
      std::memcpy(static_cast<void*>(stored), &word, sizeof word);
      if (RTETRK_LIKELY(word != last)) ++stored;
      last = word;
    }
    last_ = last;
    kept_ += static_cast<uint64_t>(stored - out);
    return stored;
  }

  const uint64_t capacity_;
  uint64_t kept_ = 0;
  uint64_t dropped_ = 0;
  uint64_t last_ = 0;  // the last kept position, as a word; set once kept_
};

}  // namespace convert

#endif  // RTETRK_CONVERT_KEEP_RULE_H_

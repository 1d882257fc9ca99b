// What the benchmarks make their files and lines of: random numbers that
// are the same on every platform, and positions from signed coordinates.

#ifndef RTETRK_BENCH_LINES_H_
#define RTETRK_BENCH_LINES_H_

#include <cstdint>

#include "convert/position.h"

namespace bench {

// splitmix64: small, fast and the same on every platform.
inline uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The position of signed coordinates, each taken modulo 2^32.
inline convert::Position position_at(int64_t first, int64_t second) {
  return {static_cast<uint32_t>(static_cast<int32_t>(first)),
          static_cast<uint32_t>(static_cast<int32_t>(second))};
}

}  // namespace bench

#endif  // RTETRK_BENCH_LINES_H_

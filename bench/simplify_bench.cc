// Times the simplification of one long path and measures its memory:
//
//   simplify_bench SHAPE [POSITIONS [CAPACITY [RUNS]]]
//
// SHAPE is one of
//   line     positions evenly spaced along one straight line;
//   walk     a random walk, each step up to 1000 units along each axis;
//   spiral   a spiral that winds outwards, about 100 units between positions;
//   zigzag   positions alternately on either side of a line, each further
//            from it than the one before;
//   doubleback  out and back along one winding road, 20 times, each way a
//            little off the last.
// POSITIONS (1000000 by default, all distinct from their neighbours) are
// simplified to CAPACITY (10000) RUNS times (5), each time from a fresh copy
// of the path. Prints one line:
//
//   SHAPE MEDIAN_MS PEAK_KIB
//
// MEDIAN_MS is the median processor time of one simplification (the time
// the process ran, which other work on a shared machine inflates less than
// the time on the clock); PEAK_KIB is how far the process's peak resident
// memory rose above what it held just before the first simplification (read
// from /proc/self/status; 0 where there is none).
//
// Run one shape a process, so that each peak is that shape's own;
// bench/simplify.sh does that for this code and for an earlier revision's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/lines.h"
#include "bench/process_memory.h"
#include "convert/simplify.h"

namespace {

using bench::next_random;
using bench::position_at;
using convert::Position;

bool make_path(const std::string& shape, uint32_t count,
               std::vector<Position>& path) {
  path.clear();
  path.reserve(count);
  if (shape == "line") {
    for (int64_t i = 0; i < count; ++i) {
      path.push_back(position_at(-1000000000 + 3 * i, -500000000 + 2 * i));
    }
  } else if (shape == "walk") {
    uint64_t state = 42;
    int64_t x = 0, y = 0;
    path.push_back(position_at(x, y));
    while (path.size() < count) {
      const uint64_t r = next_random(state);
      const int64_t dx = static_cast<int64_t>(r % 2001) - 1000;
      const int64_t dy = static_cast<int64_t>((r >> 32) % 2001) - 1000;
      if (dx == 0 && dy == 0) continue;
      x += dx;
      y += dy;
      path.push_back(position_at(x, y));
    }
  } else if (shape == "spiral") {
    // Radius 1000 + 20 a, with arcs of about 100 units between positions.
    double angle = 0;
    while (path.size() < count) {
      const double radius = 1000 + 20 * angle;
      const Position next = position_at(std::llround(radius * std::cos(angle)),
                                        std::llround(radius * std::sin(angle)));
      if (path.empty() || path.back() != next) path.push_back(next);
      angle += 100 / radius;
    }
  } else if (shape == "zigzag") {
    for (int64_t i = 0; i < count; ++i) {
      path.push_back(
          position_at(-1000000000 + 1000 * i, (i % 2 ? 1 : -1) * 100 * i));
    }
  } else if (shape == "doubleback") {
    // Out and back along one road, 20 times: 50000 positions a way, each
    // about 100 units on from the last, the road wavering 30 units either
    // side of its line and each way 10 units off the last.
    uint64_t state = 7;
    int64_t step = 0;
    while (path.size() < count) {
      const int64_t leg = static_cast<int64_t>(path.size()) / 50000;
      const int64_t along = leg % 2 == 0 ? step : 50000 - step;
      const auto wobble = static_cast<int64_t>(next_random(state) % 61) - 30;
      path.push_back(position_at(
          -1000000000 + 100 * along,
          static_cast<int64_t>(3000 *
                               std::sin(static_cast<double>(along) / 500)) +
              10 * leg + wobble));
      step = (step + 1) % 50000;
      if (path.size() % 50000 == 0) step = 0;
    }
  } else {
    return false;
  }
  return true;
}

using bench::status_kib;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr,
                 "usage: simplify_bench line|walk|spiral|zigzag|doubleback "
                 "[POSITIONS "
                 "[CAPACITY [RUNS]]]\n");
    return 2;
  }
  const std::string shape = argv[1];
  const auto count = static_cast<uint32_t>(
      argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000);
  const auto capacity = static_cast<uint32_t>(
      argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10000);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
  std::vector<Position> original;
  if (!make_path(shape, count, original) || capacity < 2 || runs < 1) {
    std::fprintf(stderr, "simplify_bench: bad arguments\n");
    return 2;
  }

  std::vector<double> times;
  uint64_t peak = 0;
  std::vector<Position> path;
  for (int run = 0; run < runs; ++run) {
    path = original;
    const uint64_t before = status_kib("VmRSS");
    const std::clock_t start = std::clock();
    convert::simplify_path(path, capacity);
    const std::clock_t end = std::clock();
    if (run == 0) {
      const uint64_t high = status_kib("VmHWM");
      peak = high > before ? high - before : 0;
    }
    times.push_back(1000.0 * static_cast<double>(end - start) / CLOCKS_PER_SEC);
  }
  std::sort(times.begin(), times.end());
  const double median =
      runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
  std::printf("%s %.1f %llu\n", shape.c_str(), median,
              static_cast<unsigned long long>(peak));
  // What was kept, so that the work is used and two builds can be told
  // apart by their results.
  uint64_t checksum = 0;
  for (const Position& p : path)
    checksum = checksum * 31 + (p.first ^ p.second);
  std::fprintf(stderr, "%s: %llu positions kept, checksum %llu\n",
               shape.c_str(), static_cast<unsigned long long>(path.size()),
               static_cast<unsigned long long>(checksum));
  return 0;
}

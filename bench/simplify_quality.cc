// How close --simplify stays to the line it simplifies, against
// Douglas-Peucker at the same count:
//
//   simplify_quality [POSITIONS]
//
// Makes five lines of POSITIONS positions (20000 by default), each the same
// on every platform:
//   spur     a winding road with an out-and-back side trip at its middle,
//            whose tip (the farthest it goes) a simplified line must keep;
//   zigzag   straight legs of 25 positions that cross a line and turn
//            back 600 to 1400 units off it as the amplitude swells and
//            ebbs, with a little noise;
//   spiral   a spiral that winds outwards, about 100 units between
//            positions;
//   walk     a random walk, each step up to 1000 units along each axis;
//   curve    a smooth curve, a sum of three waves, about 50 units between
//            positions.
// Each is simplified to 500 and to 2000 positions by simplify_path() and by
// the Douglas-Peucker algorithm written below, whose tolerance is bisected
// to the smallest that keeps at most as many (its count can jump past the
// target: then it keeps fewer, and the table says how many). Prints, for
// each line and count, the largest and the mean deviation of both and their
// ratios: a position's deviation is its distance from the segment of the
// simplified line between the two kept positions around it, 0 for a kept
// one (segment_distance()).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/lines.h"
#include "convert/segment_distance.h"
#include "convert/simplify.h"

namespace {

using bench::next_random;
using bench::position_at;
using convert::Position;

void add(std::vector<Position>& path, int64_t x, int64_t y) {
  const Position next = position_at(x, y);
  if (path.empty() || path.back() != next) path.push_back(next);
}

// The line, and in `tip` the index of the spur's tip (else none).
std::vector<Position> make_line(const std::string& shape, uint32_t count,
                                size_t& tip) {
  std::vector<Position> path;
  tip = SIZE_MAX;
  uint64_t state = 42;
  if (shape == "spur") {
    // Along the road 60 units a position, winding 2000 units either side
    // with 15 units of noise; at its middle a side trip of a tenth of the
    // positions straight out 100 units a position and back, 20 units over.
    const uint32_t trip = count / 10;
    const uint32_t road = count - trip;
    for (uint32_t i = 0; path.size() < count; ++i) {
      const auto noise = static_cast<int64_t>(next_random(state) % 31) - 15;
      const int64_t x = 60 * int64_t{i};
      const int64_t y =
          static_cast<int64_t>(std::llround(2000 * std::sin(i / 700.0))) +
          noise;
      add(path, x, y);
      if (i == road / 2) {
        for (uint32_t k = 1; k <= trip / 2; ++k) {
          add(path, x + noise, y + 100 * int64_t{k});
        }
        tip = path.size() - 1;
        for (uint32_t k = trip / 2; k-- > 1;) {
          add(path, x + 20 + noise, y + 100 * int64_t{k});
        }
      }
    }
  } else if (shape == "zigzag") {
    // Straight legs of 25 positions, 100 units on a position, each turning
    // back across the line, 5 units of noise.
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t leg = i / 25, along = i % 25;
      const double amplitude = 1000 + 400 * std::sin(leg / 12.0);
      const double side = leg % 2 ? 1 : -1;
      const auto noise = static_cast<int64_t>(next_random(state) % 11) - 5;
      add(path, 100 * int64_t{i},
          std::llround(side * amplitude * (along / 12.5 - 1)) + noise);
    }
  } else if (shape == "spiral") {
    double angle = 0;
    while (path.size() < count) {
      const double radius = 1000 + 20 * angle;
      add(path, std::llround(radius * std::cos(angle)),
          std::llround(radius * std::sin(angle)));
      angle += 100 / radius;
    }
  } else if (shape == "walk") {
    int64_t x = 0, y = 0;
    add(path, x, y);
    while (path.size() < count) {
      const uint64_t r = next_random(state);
      x += static_cast<int64_t>(r % 2001) - 1000;
      y += static_cast<int64_t>((r >> 32) % 2001) - 1000;
      add(path, x, y);
    }
  } else if (shape == "curve") {
    for (uint32_t i = 0; path.size() < count; ++i) {
      const double t = i / 100.0;
      add(path, 50 * int64_t{i},
          std::llround(3000 * std::sin(t) + 1200 * std::sin(2.7 * t + 1) +
                       400 * std::sin(7.3 * t + 2)));
    }
  }
  return path;
}

double distance(const std::vector<Position>& path, size_t k, size_t a,
                size_t b) {
  return convert::segment_distance(path[k], path[a], path[b]);
}

// Douglas-Peucker: the farthest position from the segment between the ends
// stays when it is more than `tolerance` from it, and each half is done
// the same way. Returns the indices kept, in order.
std::vector<size_t> douglas_peucker(const std::vector<Position>& path,
                                    double tolerance) {
  std::vector<char> keep(path.size(), 0);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<size_t, size_t>> stack = {{0, path.size() - 1}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    size_t farthest = a;
    double largest = -1;
    for (size_t k = a + 1; k < b; ++k) {
      const double d = distance(path, k, a, b);
      if (d > largest) {
        largest = d;
        farthest = k;
      }
    }
    if (farthest != a && largest > tolerance) {
      keep[farthest] = 1;
      stack.push_back({a, farthest});
      stack.push_back({farthest, b});
    }
  }
  std::vector<size_t> kept;
  for (size_t i = 0; i < path.size(); ++i) {
    if (keep[i]) kept.push_back(i);
  }
  return kept;
}

// Douglas-Peucker with the smallest tolerance (to a millionth) that keeps at
// most `count` positions.
std::vector<size_t> douglas_peucker_to(const std::vector<Position>& path,
                                       size_t count) {
  double low = 0, high = 1;
  while (douglas_peucker(path, high).size() > count) high *= 2;
  for (int step = 0; step < 60 && high - low > 1e-6 * high; ++step) {
    const double middle = (low + high) / 2;
    (douglas_peucker(path, middle).size() > count ? low : high) = middle;
  }
  return douglas_peucker(path, high);
}

struct Deviation {
  double largest = 0;
  double mean = 0;
};

Deviation deviation(const std::vector<Position>& path,
                    const std::vector<size_t>& kept) {
  Deviation result;
  double sum = 0;
  for (size_t s = 1; s < kept.size(); ++s) {
    for (size_t k = kept[s - 1] + 1; k < kept[s]; ++k) {
      const double d = distance(path, k, kept[s - 1], kept[s]);
      result.largest = std::max(result.largest, d);
      sum += d;
    }
  }
  result.mean = sum / static_cast<double>(path.size());
  return result;
}

// The indices of the positions that simplify_path() kept: the kept
// positions are the path's in order, found one after the other.
std::vector<size_t> simplified(const std::vector<Position>& path,
                               uint32_t count) {
  std::vector<Position> copy = path;
  if (!convert::simplify_path(copy, count)) {
    std::fprintf(stderr, "simplify_quality: out of memory\n");
    std::exit(1);
  }
  std::vector<size_t> kept;
  size_t i = 0;
  for (const Position& p : copy) {
    while (path[i] != p) ++i;
    kept.push_back(i++);
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  const auto count = static_cast<uint32_t>(
      argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000);
  if (count < 3000) {
    std::fprintf(stderr, "usage: simplify_quality [POSITIONS, >= 3000]\n");
    return 2;
  }
  std::printf("%-7s %5s  %10s %10s %6s  %9s %9s %6s  %5s %s\n", "line", "kept",
              "max DP", "max ours", "ratio", "mean DP", "mean ours", "ratio",
              "DP n", "tip kept (DP/ours)");
  for (const char* shape : {"spur", "zigzag", "spiral", "walk", "curve"}) {
    size_t tip;
    const std::vector<Position> path = make_line(shape, count, tip);
    for (uint32_t target : {500u, 2000u}) {
      const std::vector<size_t> ours = simplified(path, target);
      const std::vector<size_t> dp = douglas_peucker_to(path, target);
      const Deviation a = deviation(path, dp), b = deviation(path, ours);
      std::printf("%-7s %5u  %10.1f %10.1f %6.3f  %9.2f %9.2f %6.3f  %5zu",
                  shape, target, a.largest, b.largest, b.largest / a.largest,
                  a.mean, b.mean, b.mean / a.mean, dp.size());
      if (tip != SIZE_MAX) {
        auto has = [tip](const std::vector<size_t>& kept) {
          return std::binary_search(kept.begin(), kept.end(), tip) ? "yes"
                                                                   : "no";
        };
        std::printf(" %s/%s", has(dp), has(ours));
      }
      std::printf("\n");
    }
  }
  return 0;
}

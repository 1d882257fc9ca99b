// A position as a GDB file stores it.

#ifndef RTETRK_CONVERT_POSITION_H_
#define RTETRK_CONVERT_POSITION_H_

#include <cstdint>

namespace convert {

// A position's size in a file: the first coordinate, then the second, each
// an unsigned 32-bit little-endian value.
constexpr uint32_t POSITION_BYTES = 8;

// Two 32-bit coordinates, in the file's order. They are copied bit for bit
// from a route to its track and only ever compared for equality (and, to
// simplify a path, taken as signed values on a plane).
struct Position {
  uint32_t first = 0;
  uint32_t second = 0;

  bool operator==(const Position& other) const {
    return first == other.first && second == other.second;
  }
  bool operator!=(const Position& other) const { return !(*this == other); }
};

}  // namespace convert

#endif  // RTETRK_CONVERT_POSITION_H_

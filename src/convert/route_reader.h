// Reading a route record's body.
//
// Route body:
//
//   name              NUL-terminated
//   2 bytes           skipped
//   position block    skipped
//   position block    skipped
//   P                 u32: number of route points
//   P route points    reading stops at the first one whose K is 0
//   rest              skipped to the end of the record
//
// Route point:
//
//   name              NUL-terminated, skipped
//   46 bytes          skipped
//   K                 u32: number of link points; 0 ends the route here
//   K link points     each a position block holding the position
//   1 byte            skipped
//   position block    skipped
//   position block    skipped
//   trailer           'k': none, 'l': 8 bytes, 'm': 10 bytes
//
// A position block is 8 bytes (two u32 coordinates in a link point), a flag
// byte, and 8 more bytes only when the flag byte is not 0.
//
// The reader only parses: it hands the route's name, the positions of its
// link points in order, and where each route point's link points begin, to
// a RouteConsumer, and knows nothing of what is made of them. It keeps
// nothing of a route itself.

#ifndef RTETRK_CONVERT_ROUTE_READER_H_
#define RTETRK_CONVERT_ROUTE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/position.h"
#include "gdb/preamble.h"
#include "io/byte_reader.h"

namespace convert {

// The most bytes of a route point's name that the reader hands over.
constexpr size_t ROUTE_POINT_NAME_BYTES = 200;

// A route point whose link points begin.
struct RoutePointStart {
  uint32_t number = 0;      // in the route, from 1
  std::string_view name;    // its first ROUTE_POINT_NAME_BYTES, without 0x00
  uint64_t name_bytes = 0;  // the whole name's, without its 0x00
};

// Receives what read_route() finds in a route.
class RouteConsumer {
 public:
  virtual ~RouteConsumer() = default;
  // A new route begins; called first, once. Nothing of the route before
  // carries over.
  virtual void begin_route() = 0;
  // The route's name, without its 0x00, in one or more parts, in order,
  // before any position; a name too long for memory is never held whole
  // here. Each part is lent for the call only.
  virtual void add_name(std::string_view part) = 0;
  // The next `count` link point positions of the route, in stored order,
  // repeats included. Positions come in runs of up to POSITION_RUN; the
  // run is lent for the call only.
  virtual void add_positions(const Position* positions, size_t count) = 0;
  // Whether begin_route_point() is to be called during this route; asked
  // once, after begin_route(). A consumer that has no use for where route
  // points begin says no, and gets its positions in runs that go on across
  // route points, which costs less where route points have few link points.
  virtual bool wants_route_points() const = 0;
  // A route point with link points (its K is not 0) begins: the next
  // position handed over is its first link point's. Every position of the
  // route points before it has been handed over, so a run of positions never
  // holds the link points of two route points. `start` and its name are
  // lent for the call only.
  virtual void begin_route_point(const RoutePointStart& start) = 0;
};

// The most positions handed over in one call.
constexpr size_t POSITION_RUN = 256;

// What read_route() counted.
struct RouteCounts {
  uint32_t route_points = 0;  // read, up to and including a K of 0
  uint64_t link_points = 0;   // read, repeats included
};

// Consumes exactly the `length` bytes of a route body, the route's name and
// link point positions going to `consumer`, and, when `counts` is given,
// counts the route points and link points read there. Every read is kept
// inside the body: a name, count, link point or skip that would run past its
// end makes the route corrupt (false, with ReadStatus::past_limit); an input
// that ends first gives false with ReadStatus::end_of_input. The consumer
// may have been handed part of the route before a failure.
bool read_route(io::ByteReader& in, uint32_t length, gdb::GdbVersion version,
                RouteConsumer& consumer, RouteCounts* counts = nullptr);

}  // namespace convert

#endif  // RTETRK_CONVERT_ROUTE_READER_H_

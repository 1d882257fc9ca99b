#include "convert/route_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "convert/predict.h"
#include "gdb/le.h"
#include "gdb/primitives.h"

namespace convert {

namespace {

constexpr uint32_t ROUTE_BYTES_AFTER_NAME = 2;
constexpr uint32_t ROUTE_POINT_BYTES_AFTER_NAME = 46;
constexpr uint32_t ROUTE_POINT_BYTES_AFTER_LINKS = 1;
// A link point: the position, the flag byte and, when the flag is not 0,
// 8 more bytes.
constexpr size_t LINK_POINT_MIN_BYTES = POSITION_BYTES + 1;
constexpr size_t LINK_POINT_MAX_BYTES =
    LINK_POINT_MIN_BYTES + gdb::OPTIONAL_BYTES;

// Bytes that close a route point with link points.
uint32_t route_point_trailer_bytes(gdb::GdbVersion version) {
  switch (version) {
    case gdb::VERSION_L:
      return 8;
    case gdb::VERSION_M:
      return 10;
    default:
      return 0;
  }
}

bool skip_position_block(io::ByteReader& in) {
  return gdb::skip_bytes(in, POSITION_BYTES) && gdb::skip_optional_8(in) != 0;
}

Position decode_position(const uint8_t* bytes) {
  return Position{gdb::decode_u32le(bytes),
                  gdb::decode_u32le(bytes + gdb::U32_BYTES)};
}

// Collects positions and hands them to the consumer a run at a time.
class PositionRun {
 public:
  explicit PositionRun(RouteConsumer& consumer) : consumer_(consumer) {}
  PositionRun(const PositionRun&) = delete;
  PositionRun& operator=(const PositionRun&) = delete;

  // Where the next positions go, with room for `room` (at least 1) of them;
  // used() says how many were put there.
  Position* free_slots(size_t& room) {
    if (count_ == POSITION_RUN) hand_over();
    room = POSITION_RUN - count_;
    return positions_ + count_;
  }
  void used(size_t count) { count_ += count; }

  void add(const Position& position) {
    size_t room;
    *free_slots(room) = position;
    ++count_;
  }

  void hand_over() {
    if (count_ != 0) consumer_.add_positions(positions_, count_);
    handed_over_ += count_;
    count_ = 0;
  }

  // Hands over the positions collected so far, then tells the consumer that
  // a route point's link points begin.
  void begin_route_point(const RoutePointStart& start) {
    hand_over();
    consumer_.begin_route_point(start);
  }

  // Positions handed over so far.
  uint64_t handed_over() const { return handed_over_; }

 private:
  RouteConsumer& consumer_;
  uint64_t handed_over_ = 0;
  size_t count_ = 0;
  Position positions_[POSITION_RUN];
};

// One link point, field by field, refilling the buffer where needed.
bool read_link_point(io::ByteReader& in, PositionRun& run) {
  uint8_t bytes[POSITION_BYTES];
  if (!in.read(bytes, POSITION_BYTES) || gdb::skip_optional_8(in) == 0) {
    return false;
  }
  run.add(decode_position(bytes));
  return true;
}

// Reads `count` link points. Where the largest link point would still lie
// whole inside the buffered bytes of the record, link points are decoded
// straight from the buffer with no check per field: a link point's size
// depends only on its flag byte, which is then known to be there too. The
// last few link points before the buffer's or the record's end are read
// field by field.
bool read_link_points(io::ByteReader& in, uint32_t count, PositionRun& run) {
  while (count != 0) {
    const uint8_t* data;
    size_t size;
    if (!in.available(data, size)) return false;
    if (size < LINK_POINT_MAX_BYTES) {
      if (!read_link_point(in, run)) return false;
      --count;
      continue;
    }
    const uint8_t* next = data;
    const uint8_t* last_start = data + (size - LINK_POINT_MAX_BYTES);
    while (count != 0 && next <= last_start) {
      size_t room;
      Position* slot = run.free_slots(room);
      // As many as lie inside the buffered bytes even if every one is of the
      // largest size: the loop then checks nothing but its count. Most link
      // points are smaller, so the next pass finds more room again.
      const size_t sure =
          static_cast<size_t>(last_start - next) / LINK_POINT_MAX_BYTES + 1;
      const size_t most = std::min({room, size_t{count}, sure});
      for (size_t i = 0; i < most; ++i) {
        slot[i] = decode_position(next);
        // A branch rather than arithmetic on the flag: where the next link
        // point starts is then predicted, not waited for, and the flag is
        // mostly 0.
        if (RTETRK_UNLIKELY(next[POSITION_BYTES] != 0)) {
          next += LINK_POINT_MAX_BYTES;
        } else {
          next += LINK_POINT_MIN_BYTES;
        }
      }
      run.used(most);
      count -= static_cast<uint32_t>(most);
    }
    in.advance(static_cast<size_t>(next - data));
  }
  return true;
}

// Reads one route point, telling the consumer where its link points begin
// if `tell_start`. `more` is cleared when its K is 0, which ends the route.
bool read_route_point(io::ByteReader& in, gdb::GdbVersion version,
                      bool tell_start, PositionRun& run, RouteCounts& counts,
                      bool& more) {
  // The name's first bytes are kept only for a consumer that is told where
  // route points begin.
  char name[ROUTE_POINT_NAME_BYTES];
  size_t kept = 0;
  const int64_t name_bytes =
      tell_start ? gdb::scan_cstring(in,
                                     [&](const uint8_t* data, size_t size) {
                                       // The last part ends with the 0x00.
                                       if (size != 0 && data[size - 1] == 0)
                                         --size;
                                       const size_t take =
                                           std::min(size, sizeof name - kept);
                                       std::memcpy(name + kept, data, take);
                                       kept += take;
                                     })
                 : gdb::read_cstring(in, nullptr);
  uint32_t link_points;
  if (name_bytes < 0 || !gdb::skip_bytes(in, ROUTE_POINT_BYTES_AFTER_NAME) ||
      !gdb::read_u32le(in, link_points)) {
    return false;
  }
  ++counts.route_points;
  if (link_points == 0) {
    more = false;
    return true;
  }
  if (tell_start) {
    run.begin_route_point(
        RoutePointStart{counts.route_points, std::string_view(name, kept),
                        static_cast<uint64_t>(name_bytes) - 1});
  }
  return read_link_points(in, link_points, run) &&
         gdb::skip_bytes(in, ROUTE_POINT_BYTES_AFTER_LINKS) &&
         skip_position_block(in) && skip_position_block(in) &&
         gdb::skip_bytes(in, route_point_trailer_bytes(version));
}

// Reads the route body up to where the route's path ends.
bool read_route_fields(io::ByteReader& in, gdb::GdbVersion version,
                       RouteConsumer& consumer, RouteCounts& counts) {
  consumer.begin_route();
  const int64_t name_bytes =
      gdb::scan_cstring(in, [&consumer](const uint8_t* data, size_t size) {
        // The last part ends with the 0x00, which is not part of the name.
        if (size != 0 && data[size - 1] == 0) --size;
        consumer.add_name(
            std::string_view(reinterpret_cast<const char*>(data), size));
      });
  if (name_bytes < 0) return false;

  uint32_t route_points;
  if (!gdb::skip_bytes(in, ROUTE_BYTES_AFTER_NAME) ||
      !skip_position_block(in) || !skip_position_block(in) ||
      !gdb::read_u32le(in, route_points)) {
    return false;
  }
  PositionRun run(consumer);
  const bool tell_starts = consumer.wants_route_points();
  bool more = true;
  bool ok = true;
  for (uint32_t i = 0; ok && i < route_points && more; ++i) {
    ok = read_route_point(in, version, tell_starts, run, counts, more);
  }
  // What was read before a failure is handed over too.
  run.hand_over();
  counts.link_points = run.handed_over();
  return ok;
}

}  // namespace

bool read_route(io::ByteReader& in, uint32_t length, gdb::GdbVersion version,
                RouteConsumer& consumer, RouteCounts* counts) {
  RouteCounts counted;
  in.set_limit(length);
  // What follows the route's path is skipped; when the path ends exactly at
  // the end of the record there is nothing left to skip.
  bool ok = read_route_fields(in, version, consumer, counted) &&
            gdb::skip_bytes(in, static_cast<uint32_t>(in.limit_remaining()));
  in.clear_limit();
  if (counts) *counts = counted;
  return ok;
}

}  // namespace convert

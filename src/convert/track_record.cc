#include "convert/track_record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gdb/le.h"
#include "gdb/primitives.h"
#include "gdb/record.h"

namespace convert {

namespace {

constexpr uint8_t TRACK_POINT_PADDING[] = {0x00, 0x00, 0x00, 0x00};
constexpr uint32_t TRACK_POINT_BYTES =
    POSITION_BYTES + sizeof TRACK_POINT_PADDING;

// Zero bytes that close a track body.
uint32_t track_trailer_bytes(gdb::GdbVersion version) {
  return version == gdb::VERSION_M ? 4 : 1;
}

// Puts `count` track points at `out`: each position's two coordinates, then
// the 4 zero bytes of padding.
void encode_track_points(const Position* positions, size_t count,
                         uint8_t* out) {
  for (const Position* position = positions; position != positions + count;
       ++position, out += TRACK_POINT_BYTES) {
#ifdef RTETRK_LITTLE_ENDIAN_HOST
    // The two u32 in memory are already the file's 8 bytes.
    static_assert(sizeof(Position) == POSITION_BYTES, "two packed u32");
    std::memcpy(out, position, POSITION_BYTES);
#else
    gdb::encode_u32le(position->first, out);
    gdb::encode_u32le(position->second, out + gdb::U32_BYTES);
#endif
    std::memcpy(out + POSITION_BYTES, TRACK_POINT_PADDING,
                sizeof TRACK_POINT_PADDING);
  }
}

// The track points go straight into the writer's buffer, as many as fit at
// a time; a point that would straddle the buffer's end is put together
// apart and written whole.
void write_track_points(io::ByteWriter& out, const Position* positions,
                        uint32_t count) {
  const Position* next = positions;
  const Position* const end = positions + count;
  while (next != end) {
    size_t fit = out.room_size() / TRACK_POINT_BYTES;
    if (fit == 0) {
      uint8_t point[TRACK_POINT_BYTES];
      encode_track_points(next++, 1, point);
      out.write(point, TRACK_POINT_BYTES);
      continue;
    }
    size_t run = std::min(fit, static_cast<size_t>(end - next));
    encode_track_points(next, run, out.room());
    out.advance(run * TRACK_POINT_BYTES);
    next += run;
  }
}

void write_track_body(io::ByteWriter& out, std::string_view name,
                      std::string_view name_end, const Position* positions,
                      uint32_t count, gdb::GdbVersion version) {
  out.write(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  gdb::write_cstring(out, name_end);
  out.write(TRACK_HEADER_BYTES, sizeof TRACK_HEADER_BYTES);
  gdb::write_u32le(out, count);
  write_track_points(out, positions, count);
  for (uint32_t i = 0; i < track_trailer_bytes(version); ++i) out.put(0);
}

}  // namespace

uint64_t track_record_length(uint32_t name_size, uint32_t count,
                             gdb::GdbVersion version) {
  return uint64_t{name_size} + sizeof TRACK_HEADER_BYTES + gdb::U32_BYTES +
         uint64_t{TRACK_POINT_BYTES} * count + track_trailer_bytes(version);
}

bool read_track_body(io::ByteReader& in, uint32_t length,
                     gdb::GdbVersion version, size_t kept_name_bytes,
                     TrackBody& body) {
  body.this_layout = false;
  body.name.clear();
  body.name_bytes = 0;
  body.count = 0;
  // The name, up to its 0x00, if the body holds one.
  uint64_t left = length;
  bool named = false;
  while (left != 0 && !named) {
    const uint8_t* data;
    size_t size;
    if (!in.available(data, size)) return false;
    if (size > left) size = static_cast<size_t>(left);
    const void* nul = std::memchr(data, 0, size);
    const size_t count =
        nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) + 1
            : size;
    const size_t characters = nul ? count - 1 : count;
    if (body.name.size() < kept_name_bytes) {
      body.name.append(
          reinterpret_cast<const char*>(data),
          std::min(characters, kept_name_bytes - body.name.size()));
    }
    in.advance(count);
    left -= count;
    named = nul != nullptr;
  }
  // The header bytes and N, if the body is long enough to hold them.
  uint8_t head[sizeof TRACK_HEADER_BYTES + gdb::U32_BYTES];
  if (!named || left < sizeof head) {
    body.name.clear();
    return in.skip(left);
  }
  if (!in.read(head, sizeof head)) return false;
  left -= sizeof head;
  const uint32_t count = gdb::decode_u32le(head + sizeof TRACK_HEADER_BYTES);
  if (std::memcmp(head, TRACK_HEADER_BYTES, sizeof TRACK_HEADER_BYTES) == 0 &&
      left ==
          uint64_t{TRACK_POINT_BYTES} * count + track_trailer_bytes(version)) {
    body.this_layout = true;
    body.name_bytes = length - left - sizeof head - 1;
    body.count = count;
  } else {
    body.name.clear();
  }
  // The track points and the trailer, or what stands in their place.
  return in.skip(left);
}

bool write_track_record(io::ByteWriter& out, std::string_view name,
                        const Position* positions, uint32_t count,
                        gdb::GdbVersion version, std::string_view name_end) {
  // A name read from a record is shorter than 4 GiB; with the end of a
  // split track's name it may not be, and then the track cannot be framed
  // either.
  const uint64_t name_size = uint64_t{name.size()} + name_end.size();
  uint64_t length =
      name_size >= UINT32_MAX
          ? UINT64_MAX
          : track_record_length(static_cast<uint32_t>(name_size + 1), count,
                                version);
  if (length > UINT32_MAX) return false;
  gdb::write_record_header(out, static_cast<uint32_t>(length),
                           gdb::TRACK_RECORD);
  write_track_body(out, name, name_end, positions, count, version);
  return true;
}

}  // namespace convert

#include "convert/track_record.h"

#include "gdb/le.h"
#include "gdb/primitives.h"
#include "gdb/record.h"

namespace convert {

namespace {

constexpr uint32_t POSITION_BYTES = 8;
constexpr uint8_t TRACK_POINT_PADDING[] = {0x00, 0x00, 0x00, 0x00};
constexpr uint32_t TRACK_POINT_BYTES =
    POSITION_BYTES + sizeof TRACK_POINT_PADDING;

// Zero bytes that close a track body.
uint32_t track_trailer_bytes(gdb::GdbVersion version) {
  return version == gdb::VERSION_M ? 4 : 1;
}

void write_track_body(gdb::ByteWriter& out, std::string_view name,
                      const Position* positions, uint32_t count,
                      gdb::GdbVersion version) {
  gdb::write_cstring(out, name);
  out.write(TRACK_HEADER_BYTES, sizeof TRACK_HEADER_BYTES);
  gdb::write_u32le(out, count);
  // Each track point is put together whole and written in one piece; its
  // padding after the two coordinates stays 0.
  uint8_t point[TRACK_POINT_BYTES] = {};
  for (const Position* position = positions; position != positions + count;
       ++position) {
    gdb::encode_u32le(position->first, point);
    gdb::encode_u32le(position->second, point + gdb::U32_BYTES);
    out.write(point, TRACK_POINT_BYTES);
  }
  for (uint32_t i = 0; i < track_trailer_bytes(version); ++i) out.put(0);
}

}  // namespace

uint64_t track_record_length(uint32_t name_size, uint32_t count,
                             gdb::GdbVersion version) {
  return uint64_t{name_size} + sizeof TRACK_HEADER_BYTES + gdb::U32_BYTES +
         uint64_t{TRACK_POINT_BYTES} * count + track_trailer_bytes(version);
}

bool write_track_record(gdb::ByteWriter& out, std::string_view name,
                        const Position* positions, uint32_t count,
                        gdb::GdbVersion version) {
  // A name read from a record is shorter than 4 GiB; one built from it for a
  // split track may not be, and then the track cannot be framed either.
  uint64_t length =
      name.size() >= UINT32_MAX
          ? UINT64_MAX
          : track_record_length(static_cast<uint32_t>(name.size() + 1), count,
                                version);
  if (length > UINT32_MAX) return false;
  gdb::write_record_header(out, static_cast<uint32_t>(length),
                           gdb::TRACK_RECORD);
  write_track_body(out, name, positions, count, version);
  return true;
}

}  // namespace convert

// Writing a track record, and reading one back.
//
// Track body:
//
//   name              NUL-terminated
//   01 02 00 00 00    TRACK_HEADER_BYTES
//   N                 u32: number of track points
//   N track points    first coordinate, second coordinate, 00 00 00 00
//   trailer           'k' and 'l': 00; 'm': 00 00 00 00
//
// Its length is therefore S + 12 * N + 10 ('k', 'l') or S + 12 * N + 13
// ('m'), S being the name's length with its 0x00. Other programs may write
// track records of other layouts: the reader tells them apart by these
// bytes and this length alone.

#ifndef RTETRK_CONVERT_TRACK_RECORD_H_
#define RTETRK_CONVERT_TRACK_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/position.h"
#include "gdb/preamble.h"
#include "io/byte_reader.h"
#include "io/byte_writer.h"

namespace convert {

constexpr uint8_t TRACK_HEADER_BYTES[] = {0x01, 0x02, 0x00, 0x00, 0x00};

// The body length of a track with a name of `name_size` bytes (its 0x00
// included) and `count` track points. It can exceed 32 bits only for a name
// of nearly 4 GiB, and such a track cannot be framed.
uint64_t track_record_length(uint32_t name_size, uint32_t count,
                             gdb::GdbVersion version);

// Writes a whole track record, header and body, named `name` followed by
// `name_end` (without its 0x00) and holding `count` positions. False, with
// nothing written, if its length does not fit the 32-bit length field.
bool write_track_record(io::ByteWriter& out, std::string_view name,
                        const Position* positions, uint32_t count,
                        gdb::GdbVersion version,
                        std::string_view name_end = {});

// What read_track_body() found in a track body.
struct TrackBody {
  // Whether the body has the layout above: a name and its 0x00, the header
  // bytes, N, and a length that holds exactly N track points and the
  // trailer. The bytes of the track points and of the trailer are not
  // looked at.
  bool this_layout = false;
  // For a body of this layout: the name's first bytes, as many as the
  // caller keeps, without its 0x00; the whole name's length without its
  // 0x00; and N.
  std::string name;
  uint64_t name_bytes = 0;
  uint32_t count = 0;
};

// Reads a track record's body of `length` bytes, exactly those bytes
// whatever they hold, holding no more than `kept_name_bytes` of them: a
// body of another layout is read through all the same. False if the input
// fails inside the body; the reader's status() says why.
bool read_track_body(io::ByteReader& in, uint32_t length,
                     gdb::GdbVersion version, size_t kept_name_bytes,
                     TrackBody& body);

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_RECORD_H_

// Writing a track record.
//
// Track body:
//
//   name              NUL-terminated
//   01 02 00 00 00    TRACK_HEADER_BYTES
//   N                 u32: number of track points
//   N track points    first coordinate, second coordinate, 00 00 00 00
//   trailer           'k' and 'l': 00; 'm': 00 00 00 00

#ifndef RTETRK_CONVERT_TRACK_RECORD_H_
#define RTETRK_CONVERT_TRACK_RECORD_H_

#include <cstdint>
#include <string_view>

#include "convert/position.h"
#include "gdb/preamble.h"
#include "io/byte_writer.h"

namespace convert {

constexpr uint8_t TRACK_HEADER_BYTES[] = {0x01, 0x02, 0x00, 0x00, 0x00};

// The body length of a track with a name of `name_size` bytes (its 0x00
// included) and `count` track points. It can exceed 32 bits only for a name
// of nearly 4 GiB, and such a track cannot be framed.
uint64_t track_record_length(uint32_t name_size, uint32_t count,
                             gdb::GdbVersion version);

// Writes a whole track record, header and body, named `name` (without its
// 0x00) and holding `count` positions. False, with nothing written, if its
// length does not fit the 32-bit length field.
bool write_track_record(io::ByteWriter& out, std::string_view name,
                        const Position* positions, uint32_t count,
                        gdb::GdbVersion version);

}  // namespace convert

#endif  // RTETRK_CONVERT_TRACK_RECORD_H_

// The preamble: the bytes from the start of the file to its first record.
//
//   6 bytes   "MsRcf" and a 0x00: the magic
//   5 bytes   not interpreted
//   1 byte    version letter: 'k', 'l' or 'm'
//   8 bytes   not interpreted
//   4 NUL-terminated strings, not interpreted
//
// The first 20 bytes, the head, are read and checked before anything is
// written; the strings, which have no size limit, are then streamed. The
// output keeps the input's preamble byte for byte.

#ifndef RTETRK_GDB_PREAMBLE_H_
#define RTETRK_GDB_PREAMBLE_H_

#include <cstdint>

#include "io/byte_reader.h"
#include "io/byte_writer.h"

namespace gdb {

// The version letter of a file. It decides the layout of the route body that
// is read and of the track body that is written.
using GdbVersion = uint8_t;

constexpr GdbVersion VERSION_K = 'k';
constexpr GdbVersion VERSION_L = 'l';
constexpr GdbVersion VERSION_M = 'm';

constexpr char MAGIC[] = "MsRcf";  // stored with its terminating 0x00
constexpr uint32_t MAGIC_BYTES = sizeof MAGIC;
constexpr uint32_t PREAMBLE_BYTES_BEFORE_VERSION = 5;
constexpr uint32_t PREAMBLE_BYTES_AFTER_VERSION = 8;
constexpr uint32_t VERSION_OFFSET = MAGIC_BYTES + PREAMBLE_BYTES_BEFORE_VERSION;
constexpr uint32_t PREAMBLE_HEAD_BYTES =
    VERSION_OFFSET + 1 + PREAMBLE_BYTES_AFTER_VERSION;
constexpr int PREAMBLE_STRINGS = 4;

bool is_known_version(GdbVersion version);

// How the check of a preamble ended.
enum class PreambleStatus {
  ok,
  not_magic,        // the file does not begin with the magic
  unknown_version,  // the version letter is not 'k', 'l' or 'm'
  ended,            // the input ends inside the preamble
  read_error,       // the source failed
};

// The preamble's fixed-size head, as read.
struct PreambleHead {
  uint8_t bytes[PREAMBLE_HEAD_BYTES] = {};
  GdbVersion version() const { return bytes[VERSION_OFFSET]; }
};

// Reads the head and checks its magic and version letter. Reading the magic
// stops at its first wrong byte, so that a large file of another kind is not
// read any further. On anything but ok, the reader's position() says where
// the check stopped.
PreambleStatus read_preamble_head(io::ByteReader& in, PreambleHead& head);

void write_preamble_head(io::ByteWriter& out, const PreambleHead& head);

// Consumes the four strings that end the preamble. While the reader is
// teed, they reach the tee as they are read. False if the input fails.
bool read_preamble_strings(io::ByteReader& in);

// Checks the whole preamble and consumes it. Stores the version letter once
// it has been read, an unknown one too; 0 before that.
PreambleStatus check_preamble(io::ByteReader& in, GdbVersion& version);

// Checks the preamble and copies it to the output, storing the version
// letter as check_preamble() does. Nothing is written unless the head is
// accepted.
PreambleStatus copy_preamble(io::ByteReader& in, io::ByteWriter& out,
                             GdbVersion& version);

}  // namespace gdb

#endif  // RTETRK_GDB_PREAMBLE_H_

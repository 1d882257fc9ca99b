/*
 * Reads and checks a file's preamble: read_preamble_head() takes the fixed head into a
 * PreambleHead, checking the magic byte by byte and then the version letter, and
 * read_preamble_strings() consumes the four NUL-terminated strings. check_preamble() and
 * copy_preamble() share one path that does both in that order; the copying one writes the accepted
 * head itself and tees the reader to the writer for the strings.
 */
#include "gdb/preamble.h"

#include "gdb/primitives.h"
#include "io/write_tee.h"

namespace gdb {

namespace {

// Any failed read that is not a source error counts as the input ending, a reached limit included.
PreambleStatus failure_of(const io::ByteReader& in) {
  return in.status() == io::ReadStatus::read_error ? PreambleStatus::read_error
                                                   : PreambleStatus::ended;
}

}  // namespace

bool is_known_version(GdbVersion version) {
  return version == VERSION_K || version == VERSION_L || version == VERSION_M;
}

PreambleStatus read_preamble_head(io::ByteReader& in, PreambleHead& head) {
  uint8_t* byte = head.bytes;
  for (char expected : MAGIC) {  // the terminating 0x00 included
    if (!in.get(*byte)) return failure_of(in);
    if (*byte++ != static_cast<uint8_t>(expected)) {
      return PreambleStatus::not_magic;
    }
  }
  // `byte` now points just past the magic; this one call reads the five uninterpreted bytes and
  // the version letter, so head.version() is filled before it is checked.
  if (!in.read(byte, PREAMBLE_BYTES_BEFORE_VERSION + 1)) return failure_of(in);
  if (!is_known_version(head.version())) {
    return PreambleStatus::unknown_version;
  }
  byte += PREAMBLE_BYTES_BEFORE_VERSION + 1;
  if (!in.read(byte, PREAMBLE_BYTES_AFTER_VERSION)) return failure_of(in);
  return PreambleStatus::ok;
}

void write_preamble_head(io::ByteWriter& out, const PreambleHead& head) {
  out.write(head.bytes, PREAMBLE_HEAD_BYTES);
}

bool read_preamble_strings(io::ByteReader& in) {
  for (int i = 0; i < PREAMBLE_STRINGS; ++i) {
    if (read_cstring(in, nullptr) < 0) return false;
  }
  return true;
}

namespace {

// Checks the preamble and consumes it; with `out`, copies it there once its
// head has been accepted.
PreambleStatus read_preamble(io::ByteReader& in, io::ByteWriter* out,
                             GdbVersion& version) {
  PreambleHead head;
  PreambleStatus status = read_preamble_head(in, head);
  version = head.version();
  if (status != PreambleStatus::ok) return status;
  if (out) write_preamble_head(*out, head);
  io::ScopedTee tee(in, out);
  return read_preamble_strings(in) ? PreambleStatus::ok : failure_of(in);
}

}  // namespace

PreambleStatus check_preamble(io::ByteReader& in, GdbVersion& version) {
  return read_preamble(in, nullptr, version);
}

PreambleStatus copy_preamble(io::ByteReader& in, io::ByteWriter& out,
                             GdbVersion& version) {
  return read_preamble(in, &out, version);
}

}  // namespace gdb

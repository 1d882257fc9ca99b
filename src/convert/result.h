// How reading a GDB stream, and writing its conversion, ended.

#ifndef RTETRK_CONVERT_RESULT_H_
#define RTETRK_CONVERT_RESULT_H_

#include <cstdint>

#include "gdb/preamble.h"
#include "gdb/record.h"
#include "io/byte_reader.h"

namespace convert {

// The first failure met, or ok when there was none.
enum class Status {
  ok,
  not_gdb,               // the input has no valid preamble
  truncated_or_corrupt,  // the input ends early or a record is broken
  read_error,            // the system failed a read
  write_error,           // writing or finishing the output failed
  track_too_long,        // a track whose length does not fit its frame
  out_of_memory,         // memory was short for a route's name, positions
                         // or simplification
};

// Where and why a stream could not be read up to its end record: what can be
// said of a failure besides its status.
struct Failure {
  // For not_gdb: which check of the preamble failed, and the version letter
  // that was read.
  gdb::PreambleStatus preamble = gdb::PreambleStatus::ok;
  gdb::GdbVersion version = 0;
  // For a failure after the preamble: how the read failed, the number of
  // the record it failed in (from 1), where that record's header begins,
  // and the header, when it was read whole.
  io::ReadStatus read = io::ReadStatus::ok;
  uint64_t record = 0;
  uint64_t record_offset = 0;
  bool header_read = false;
  gdb::RecordHeader header;
  // How many bytes had been consumed when reading stopped.
  uint64_t at = 0;
};

// What a conversion or a listing of a stream returns.
struct Result {
  Status status = Status::ok;
  Failure failure;  // filled in when status is not ok

  bool ok() const { return status == Status::ok; }
};

// The status of a read that failed inside a record.
inline Status status_of_read(const io::ByteReader& in) {
  return in.status() == io::ReadStatus::read_error
             ? Status::read_error
             : Status::truncated_or_corrupt;
}

}  // namespace convert

#endif  // RTETRK_CONVERT_RESULT_H_

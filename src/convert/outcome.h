// How a run of the tool ends.

#ifndef RTETRK_CONVERT_OUTCOME_H_
#define RTETRK_CONVERT_OUTCOME_H_

#include <cstdint>

#include "gdb/byte_reader.h"
#include "gdb/preamble.h"
#include "gdb/record.h"

namespace convert {

// Every way a run can end. The front end turns each into its one message
// and exit status.
enum class Outcome {
  converted,             // the output is complete
  usage_error,           // the command line asks for nothing that can be done
  cant_open_input,       // missing, unreadable or a directory
  cant_open_output,      // its directory or an existing output not writable
  not_gdb,               // the input has no valid preamble
  truncated_or_corrupt,  // the input ends early or a record is broken
  read_error,            // the system failed a read
  write_error,           // writing, finishing or moving the output failed
  out_of_memory,         // a route too large to hold
  track_too_long,        // a track whose length does not fit its frame
  unexpected_error,      // anything else that went wrong
};

// Where and why a stream could not be read up to its end record: what a
// diagnostic can say besides the outcome's message.
struct Failure {
  // For not_gdb: which check of the preamble failed, and the version letter
  // that was read.
  gdb::PreambleStatus preamble = gdb::PreambleStatus::ok;
  gdb::GdbVersion version = 0;
  // For a failure after the preamble: how the read failed, the number of
  // the record it failed in (from 1), where that record's header begins,
  // and the header, when it was read whole.
  gdb::ReadStatus status = gdb::ReadStatus::ok;
  uint64_t record = 0;
  uint64_t record_offset = 0;
  bool header_read = false;
  gdb::RecordHeader header;
  // How many bytes had been consumed when reading stopped.
  uint64_t at = 0;
};

// The outcome of a read that failed inside a record.
inline Outcome outcome_of_read(const gdb::ByteReader& in) {
  return in.status() == gdb::ReadStatus::read_error
             ? Outcome::read_error
             : Outcome::truncated_or_corrupt;
}

}  // namespace convert

#endif  // RTETRK_CONVERT_OUTCOME_H_

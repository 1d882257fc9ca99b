// How a run of the tool ends.

#ifndef RTETRK_CONVERT_OUTCOME_H_
#define RTETRK_CONVERT_OUTCOME_H_

#include "gdb/byte_reader.h"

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

// The outcome of a read that failed inside a record.
inline Outcome outcome_of_read(const gdb::ByteReader& in) {
  return in.status() == gdb::ReadStatus::read_error
             ? Outcome::read_error
             : Outcome::truncated_or_corrupt;
}

}  // namespace convert

#endif  // RTETRK_CONVERT_OUTCOME_H_

// The record loop: a whole GDB stream converted.

#ifndef RTETRK_CONVERT_RECORD_LOOP_H_
#define RTETRK_CONVERT_RECORD_LOOP_H_

#include <ostream>

#include "convert/outcome.h"
#include "convert/track_builder.h"
#include "gdb/byte_reader.h"
#include "gdb/byte_writer.h"

namespace convert {

// Converts a whole GDB stream: the preamble, then record by record up to and
// including the end record ('V'); a route is replaced by its tracks, any
// other record is copied unchanged. Nothing after the end record is read.
// The limit messages go to `messages` unless it is null.
//
// Returns converted once the writer has been finished without a failure;
// a failed write is a write_error. After any other outcome the writer is
// left unfinished, with what had been written so far.
Outcome convert_stream(gdb::ByteReader& in, gdb::ByteWriter& out,
                       const TrackOptions& options, std::ostream* messages);

}  // namespace convert

#endif  // RTETRK_CONVERT_RECORD_LOOP_H_

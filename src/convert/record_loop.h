// The record loop: a whole GDB stream converted.

#ifndef RTETRK_CONVERT_RECORD_LOOP_H_
#define RTETRK_CONVERT_RECORD_LOOP_H_

#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>

#include "convert/outcome.h"
#include "convert/track_builder.h"
#include "gdb/byte_reader.h"
#include "gdb/byte_writer.h"

namespace convert {

// A route whose track was cut at the capacity.
struct CutRoute {
  std::string_view name;  // without its 0x00
  uint64_t dropped;       // link points dropped
};

// What a conversion can tell besides its outcome.
struct ConversionReport {
  Failure failure;  // where and why it failed
  // Called for each route whose track was cut, once its track is written;
  // the name is lent for the call only. Nothing is kept of the routes, so
  // that memory does not grow with their number.
  std::function<void(const CutRoute&)> cut_route;
};

// Converts a whole GDB stream: the preamble, then record by record up to and
// including the end record ('V'); a route is replaced by its tracks, any
// other record is copied unchanged. Nothing after the end record is read.
// The limit messages go to `messages` unless it is null; `report`, if
// given, receives the detail of a failure and the routes that were cut.
//
// Returns converted once the writer has been finished without a failure;
// a failed write is a write_error. After any other outcome the writer is
// left unfinished, with what had been written so far.
Outcome convert_stream(gdb::ByteReader& in, gdb::ByteWriter& out,
                       const TrackOptions& options, std::ostream* messages,
                       ConversionReport* report = nullptr);

}  // namespace convert

#endif  // RTETRK_CONVERT_RECORD_LOOP_H_

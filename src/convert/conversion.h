// Route to track conversion: a GDB stream copied record by record, with each
// route record replaced by the track records that follow its path. This is
// the conversion's header for the front end; listing.h is the listing's.

#ifndef RTETRK_CONVERT_CONVERSION_H_
#define RTETRK_CONVERT_CONVERSION_H_

#include <cstdint>

#include "convert/result.h"
#include "convert/track_builder.h"
#include "convert/track_observer.h"
#include "convert/track_options.h"
#include "io/byte_reader.h"
#include "io/byte_writer.h"

namespace convert {

// Converts a whole GDB stream: the preamble, then record by record up to and
// including the end record ('V'); a route is replaced by its tracks, any
// other record is copied unchanged. Nothing after the end record is read.
// The events of the conversion (link points dropped, routes cut) go to
// `observer` as they happen.
//
// Succeeds once the writer has been finished without a failure; a failed
// write is a write_error. After any other failure the writer is left
// unfinished, with what had been written so far, and `failure` says where
// and why reading stopped.
Result convert_stream(io::ByteReader& in, io::ByteWriter& out,
                      const TrackOptions& options, TrackObserver& observer);

// Reads the route record whose header has just been read, with a body of
// `length` bytes, and has `builder` write its track record (or records) in
// its place. With keep_routes the route record, header included, is written
// first, unchanged. Returns ok, or why it failed: the route is truncated or
// corrupt (the reader's status() says how), the input could not be read,
// a track is too long to be framed, or memory was short for the route.
Status convert_route(io::ByteReader& in, io::ByteWriter& out, uint32_t length,
                     TrackBuilder& builder);

}  // namespace convert

#endif  // RTETRK_CONVERT_CONVERSION_H_

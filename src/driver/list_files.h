// rtetrk --list: the records of GDB files, and what a conversion makes of
// each route.

#ifndef RTETRK_DRIVER_LIST_FILES_H_
#define RTETRK_DRIVER_LIST_FILES_H_

#include <ostream>
#include <string>
#include <vector>

#include "convert/listing.h"
#include "convert/track_options.h"
#include "driver/platform.h"

namespace driver {

// Lists each named file in turn: a heading, one row per record up to and
// including the end record, and a totals line. A file that can't be read
// to its end record gets its rows up to there, a diagnostic on `err` and
// its failure message on `out`; the next file is listed all the same.
// A pattern that matched nothing fails as a file that can't be opened.
// With `quiet`, only the failures are reported. Returns the exit status:
// 0 when every file was whole, 1 otherwise.
int list_files(const std::vector<InputName>& files,
               const convert::TrackOptions& options, bool quiet,
               std::ostream& out, std::ostream& err);

}  // namespace driver

#endif  // RTETRK_DRIVER_LIST_FILES_H_

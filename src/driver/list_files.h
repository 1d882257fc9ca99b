// rtetrk --list: the records of a GDB file, what a conversion makes of each
// route, and the tracks that it holds.

#ifndef RTETRK_DRIVER_LIST_FILES_H_
#define RTETRK_DRIVER_LIST_FILES_H_

#include <ostream>
#include <string>

#include "convert/listing.h"
#include "convert/track_options.h"
#include "driver/file_report.h"
#include "driver/platform/file_system.h"

namespace driver {

// Lists the named file: a heading, one row per record up to and including
// the end record, and a totals line, on `out` (the lines themselves are
// made in text/listing.h). A file that can't be read to its end record
// gets its rows up to there, and the report says why. With `verbose`, each
// route's and track's row is followed by its name in full and each route's
// by its counts; with `quiet`, nothing is printed. The file is read
// through `files`.
FileReport list_file(const std::string& name,
                     const convert::TrackOptions& options, bool quiet,
                     bool verbose, std::ostream& out, FileSystem& files);

}  // namespace driver

#endif  // RTETRK_DRIVER_LIST_FILES_H_

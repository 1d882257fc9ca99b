// rtetrk --list: the records of GDB files, and what a conversion makes of
// each route.

#ifndef RTETRK_DRIVER_LIST_FILES_H_
#define RTETRK_DRIVER_LIST_FILES_H_

#include <ostream>
#include <string>
#include <vector>

#include "convert/listing.h"
#include "convert/track_options.h"
#include "convert/track_plan.h"
#include "driver/file_report.h"
#include "driver/platform/file_system.h"

namespace driver {

// The "as tracks" column: what the conversion makes of a route, in one of
// the forms "1 track, N positions", "1 track, C positions, D link points
// dropped", "K tracks of C positions", "K tracks: K-1 of C positions, 1 of
// L" and "1 track, C of N positions".
std::string describe_plan(const convert::TrackPlan& plan);

// The "name" column: the route's name in quotes, printable; a name longer
// than the listing keeps is shown up to its last whole UTF-8 character
// there, followed by "...".
std::string listed_name(const convert::RouteSummary& route);

// Lists the named file: a heading, one row per record up to and including
// the end record, and a totals line, on `out`. A file that can't be read
// to its end record gets its rows up to there, and the report says why.
// With `quiet`, nothing is printed. The file is read through `files`.
FileReport list_file(const std::string& name,
                     const convert::TrackOptions& options, bool quiet,
                     std::ostream& out, FileSystem& files);

}  // namespace driver

#endif  // RTETRK_DRIVER_LIST_FILES_H_

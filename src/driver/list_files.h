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
#include "driver/platform.h"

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

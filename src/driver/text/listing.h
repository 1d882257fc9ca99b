// The lines of a listing (rtetrk --list) on standard output: a contract for
// scripts, like the messages, so their words and columns stay as they are
// (a plan's "positions" is plural even for 1, as it always was).

#ifndef RTETRK_DRIVER_TEXT_LISTING_H_
#define RTETRK_DRIVER_TEXT_LISTING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/listing.h"
#include "convert/track_plan.h"
#include "gdb/preamble.h"

namespace driver {

// The lines that begin a file's listing once its preamble is accepted: the
// file's name and version, and the columns' headings.
std::string listing_heading(std::string_view name, gdb::GdbVersion version);

// The row of one record; a route's row goes on with its name, counts and
// plan.
std::string listing_row(const convert::RecordEntry& entry);

// The totals of a whole file.
std::string totals_line(const convert::ListingTotals& totals);

// What follows the end record of a listed file.
std::string unread_bytes_line(uint64_t count);

// The "as tracks" column: what the conversion makes of a route, in one of
// the forms "1 track, N positions", "1 track, C positions, D link points
// dropped", "K tracks of C positions", "K tracks: K-1 of C positions, 1 of
// L" and "1 track, C of N positions".
std::string describe_plan(const convert::TrackPlan& plan);

// The "name" column: the route's name in quotes, printable; a name longer
// than the listing keeps is shown up to its last whole UTF-8 character
// there, followed by "...".
std::string listed_name(const convert::RouteSummary& route);

}  // namespace driver

#endif  // RTETRK_DRIVER_TEXT_LISTING_H_

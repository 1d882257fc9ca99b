// The lines of a listing (rtetrk --list) on standard output: a contract for
// scripts, like the messages, so their words and columns change only on
// purpose. A row fits 80 columns on a terminal whenever its numbers fit
// their columns: a name takes 22 with its quotes, and one that takes more
// than 20 of its own is cut. The totals and the lines that -v adds may be
// longer.

#ifndef RTETRK_TEXT_LISTING_H_
#define RTETRK_TEXT_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/listing.h"
#include "convert/track_plan.h"
#include "gdb/preamble.h"

namespace text {

// The lines that begin a file's listing once its preamble is accepted: the
// file's name and version, and the columns' headings.
std::string listing_heading(std::string_view name, gdb::GdbVersion version);

// The row of one record; a route's row goes on with its name, positions
// and what it becomes in brief ("1 track", "1 track, cut", "3 tracks",
// "simplified"), a track's with its name and positions.
std::string listing_row(const convert::RecordEntry& entry);

// What -v adds after a record's row: for a route or a track, its name in
// full (as listed_name() shows it) on a line of its own, and for a route,
// its counts and describe_plan() on another. Nothing for other records.
std::string listing_details(const convert::RecordEntry& entry);

// The totals of a whole file: its records by type, its routes with the
// tracks that a conversion makes of them, and its own tracks.
std::string totals_line(const convert::ListingTotals& totals);

// What follows the end record of a listed file.
std::string unread_bytes_line(uint64_t count);

// Where a long text is shown only in part (the page shows at most so many
// rows of a listing, and lines of routes): how many `things` (a plural,
// "records", "routes") were left out, on a line of its own.
std::string left_out_line(uint64_t count, std::string_view things);

// What the conversion makes of a route, in one of the forms "1 track of N
// positions", "1 track of C positions, D link points dropped", "K tracks
// of C positions", "K tracks: K-1 of C positions, 1 of L" and "1 track of
// C positions, simplified from N".
std::string describe_plan(const convert::TrackPlan& plan);

// A route's or a track's name in quotes, printable; a name longer than the
// listing keeps (`name_bytes` longer than `name`) is shown up to its last
// whole UTF-8 character there, followed by "...".
std::string listed_name(std::string_view name, uint64_t name_bytes);

// The columns that a row gives a name, its quotes included.
constexpr size_t LISTED_NAME_COLUMNS = 22;

// listed_name() within `columns` columns on a terminal: a name that does
// not fit whole is cut after it has been made printable, before a whole
// character or a whole escape, and shown as "Its first charac"... so
// that quotes and dots fit too.
std::string fitted_name(std::string_view name, uint64_t name_bytes,
                        size_t columns);

}  // namespace text

#endif  // RTETRK_TEXT_LISTING_H_

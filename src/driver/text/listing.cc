/*
 * Builds the lines of a listing: a heading with the file's name and version, one row per record, a
 * totals line and a line for the bytes after the end record. Rows are laid out in fixed-width
 * columns, numbers right-aligned by byte count through right() and the type and name left-aligned
 * through left(); a route's row adds its quoted name, its counts and its plan as describe_plan()
 * words it.
 */
#include "driver/text/listing.h"

#include "driver/text/count.h"
#include "driver/text/diagnostics.h"
#include "driver/text/utf8.h"

namespace driver {

namespace {

// The columns, right-aligned to these widths; the name is left-aligned and
// padded to NAME_WIDTH, and a longer one pushes the rest of its row along.
constexpr size_t RECORD_WIDTH = 7;
constexpr size_t OFFSET_WIDTH = 12;
constexpr size_t TYPE_WIDTH = 4;
constexpr size_t BYTES_WIDTH = 11;
constexpr size_t NAME_WIDTH = 20;
constexpr size_t ROUTE_POINTS_WIDTH = 12;
constexpr size_t LINK_POINTS_WIDTH = 11;
constexpr size_t POSITIONS_WIDTH = 9;

// Pads on the left up to `width` bytes; longer text is kept whole, never cut.
std::string right(std::string_view text, size_t width) {
  std::string padded;
  if (text.size() < width) padded.assign(width - text.size(), ' ');
  return padded.append(text);
}

std::string right(uint64_t value, size_t width) {
  return right(number(value), width);
}

// Left-aligned by the columns it takes on a terminal.
std::string left(std::string text, size_t width) {
  const size_t shown = display_columns(text);
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

}  // namespace

std::string listing_heading(std::string_view name, gdb::GdbVersion version) {
  // The version byte is appended as one character, so 'm' reads "GDB version m". The last three
  // headings get two more columns than their widths, as the row's counts do.
  return printable_name(name) + ": GDB version " + static_cast<char>(version) +
         "\n" + right("record", RECORD_WIDTH) + right("offset", OFFSET_WIDTH) +
         "  " + left("type", TYPE_WIDTH) + right("bytes", BYTES_WIDTH) + "  " +
         left("name", NAME_WIDTH) + right("route points", ROUTE_POINTS_WIDTH) +
         right("link points", LINK_POINTS_WIDTH + 2) +
         right("positions", POSITIONS_WIDTH + 2) + "  as tracks\n";
}

std::string listing_row(const convert::RecordEntry& entry) {
  std::string row = right(entry.number, RECORD_WIDTH) +
                    right(entry.offset, OFFSET_WIDTH) + "  " +
                    left(type_letter(entry.type), TYPE_WIDTH) +
                    right(entry.length, BYTES_WIDTH);
  if (const convert::RouteSummary* route = entry.route) {
    row += "  " + left(listed_name(*route), NAME_WIDTH) +
           right(route->route_points, ROUTE_POINTS_WIDTH) +
           right(route->link_points, LINK_POINTS_WIDTH + 2) +
           right(route->positions, POSITIONS_WIDTH + 2) + "  " +
           describe_plan(route->plan);
  }
  return row + "\n";
}

std::string totals_line(const convert::ListingTotals& totals) {
  std::string types;
  // Only slots with a non-zero count are named, each as the count, a space and type_letter() of
  // the slot, joined by ", "; with no records the parentheses stay empty.
  for (size_t type = 0; type < totals.by_type.size(); ++type) {
    if (totals.by_type[type] == 0) continue;
    types += (types.empty() ? "" : ", ") + number(totals.by_type[type]) + " " +
             type_letter(static_cast<uint8_t>(type));
  }
  return count_of(totals.records, "record") + " (" + types + "), " +
         count_of(totals.routes, "route") + ", " +
         number(totals.converted_positions) + " track positions\n";
}

std::string unread_bytes_line(uint64_t count) {
  return bytes_after_end(count) + ", never read or converted\n";
}

std::string describe_plan(const convert::TrackPlan& plan) {
  const std::string positions = number(plan.last_track);
  // E.g. tracks 3, full_track 500, last_track 120 gives "3 tracks: 2 of 500 positions, 1 of 120";
  // with last_track 500 it is "3 tracks of 500 positions".
  if (plan.tracks > 1) {
    const std::string tracks = number(plan.tracks) + " tracks";
    const std::string full = number(plan.full_track);
    if (plan.last_track == plan.full_track) {
      return tracks + " of " + full + " positions";
    }
    return tracks + ": " + number(plan.tracks - 1) + " of " + full +
           " positions, 1 of " + positions;
  }
  // With one track, dropped link points are named ahead of a simplification, so a plan with both
  // reports only the drop.
  if (plan.dropped != 0) {
    return "1 track, " + positions + " positions, " + number(plan.dropped) +
           " link points dropped";
  }
  if (plan.simplified_from != 0) {
    return "1 track, " + positions + " of " + number(plan.simplified_from) +
           " positions";
  }
  return "1 track, " + positions + " positions";
}

std::string listed_name(const convert::RouteSummary& route) {
  std::string_view shown = route.name;
  if (route.name_bytes <= shown.size()) {
    return "\"" + printable(shown) + "\"";
  }
  shown = shown.substr(0, whole_utf8_prefix(shown));
  return "\"" + printable(shown) + "\"...";
}

}  // namespace driver

#include "text/listing.h"

#include <cstdint>

#include "text/count.h"
#include "text/diagnostics.h"
#include "text/utf8.h"

namespace text {

namespace {

// The columns' widths on a terminal, which add up to 80 with the widest
// brief plan. Numbers are right-aligned, with at least one space before
// them, so that one wider than its column pushes the rest of its row along
// rather than running into the column before; the type and the name are
// left-aligned.
constexpr size_t RECORD_WIDTH = 6;
constexpr size_t OFFSET_WIDTH = 11;
constexpr size_t TYPE_WIDTH = 4;  // after a space
constexpr size_t BYTES_WIDTH = 10;
constexpr size_t NAME_WIDTH = LISTED_NAME_COLUMNS;  // after two spaces
constexpr size_t POSITIONS_WIDTH = 10;
// Then two spaces and the brief plan, at most 12 columns ("1 track, cut").

// Where the lines that -v adds begin.
constexpr char DETAILS_INDENT[] = "        ";

std::string right(std::string_view text, size_t width) {
  std::string padded;
  if (text.size() < width) padded.assign(width - text.size(), ' ');
  return padded.append(text);
}

// Right-aligned to `width`, with a space before it whatever its size.
std::string field(std::string_view text, size_t width) {
  return " " + right(text, width - 1);
}

std::string field(uint64_t value, size_t width) {
  return field(number(value), width);
}

// Left-aligned by the columns it takes on a terminal.
std::string left(std::string text, size_t width) {
  const size_t shown = display_columns(text);
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

// The name and positions columns of a route's or a track's row.
std::string named(std::string_view name, uint64_t name_bytes,
                  uint64_t positions) {
  return "  " + left(fitted_name(name, name_bytes, NAME_WIDTH), NAME_WIDTH) +
         field(positions, POSITIONS_WIDTH);
}

// The "as tracks" column: what the conversion makes of a route, in brief.
std::string brief_plan(const convert::TrackPlan& plan) {
  if (plan.tracks > 1) return count_of(plan.tracks, "track");
  if (plan.dropped != 0) return "1 track, cut";
  if (plan.simplified_from != 0) return "simplified";
  return "1 track";
}

}  // namespace

std::string listing_heading(std::string_view name, gdb::GdbVersion version) {
  return printable_name(name) + ": GDB version " + static_cast<char>(version) +
         "\n" + right("record", RECORD_WIDTH) + field("offset", OFFSET_WIDTH) +
         " " + left("type", TYPE_WIDTH) + field("bytes", BYTES_WIDTH) + "  " +
         left("name", NAME_WIDTH) + field("positions", POSITIONS_WIDTH) +
         "  as tracks\n";
}

std::string listing_row(const convert::RecordEntry& entry) {
  std::string row = right(number(entry.number), RECORD_WIDTH) +
                    field(entry.offset, OFFSET_WIDTH) + " " +
                    left(type_letter(entry.type), TYPE_WIDTH) +
                    field(entry.length, BYTES_WIDTH);
  if (const convert::RouteSummary* route = entry.route) {
    row += named(route->name, route->name_bytes, route->positions) + "  " +
           brief_plan(route->plan);
  } else if (const convert::TrackSummary* track = entry.track) {
    row += named(track->name, track->name_bytes, track->positions);
  }
  return row + "\n";
}

std::string listing_details(const convert::RecordEntry& entry) {
  if (const convert::RouteSummary* route = entry.route) {
    return DETAILS_INDENT +
           ("name " + listed_name(route->name, route->name_bytes)) + "\n" +
           DETAILS_INDENT + count_of(route->route_points, "route point") +
           ", " + count_of(route->link_points, "link point") + ", " +
           count_of(route->positions, "position") +
           "; as tracks: " + describe_plan(route->plan) + "\n";
  }
  if (const convert::TrackSummary* track = entry.track) {
    return DETAILS_INDENT +
           ("name " + listed_name(track->name, track->name_bytes)) + "\n";
  }
  return "";
}

std::string totals_line(const convert::ListingTotals& totals) {
  std::string types;
  for (size_t type = 0; type < totals.by_type.size(); ++type) {
    if (totals.by_type[type] == 0) continue;
    types += (types.empty() ? "" : ", ") + number(totals.by_type[type]) + " " +
             type_letter(static_cast<uint8_t>(type));
  }
  std::string routes = count_of(totals.routes, "route");
  if (totals.routes != 0) {
    routes += " (" + count_of(totals.converted_tracks, "track") + " of " +
              count_of(totals.converted_positions, "position") +
              " when converted)";
  }
  // The tracks of the layout that the conversion writes, and of another.
  const uint64_t other = totals.other_layout_tracks;
  const uint64_t ours = totals.tracks - other;
  const std::string positions = count_of(totals.track_points, "position");
  std::string tracks = count_of(totals.tracks, "track");
  if (other == 0) {
    if (ours != 0) tracks += " of " + positions;
  } else if (ours == 0) {
    tracks += " of another layout";
  } else {
    tracks += ": " + number(ours) + " of " + positions + ", " + number(other) +
              " of another layout";
  }
  // Three lines, each within a terminal's width for counts of every day.
  return count_of(totals.records, "record") + " (" + types + ")\n" + routes +
         "\n" + tracks + "\n";
}

std::string unread_bytes_line(uint64_t count) {
  return bytes_after_end(count) + ", never read or converted\n";
}

std::string describe_plan(const convert::TrackPlan& plan) {
  if (plan.tracks > 1) {
    const std::string tracks = count_of(plan.tracks, "track");
    const std::string full = count_of(plan.full_track, "position");
    if (plan.last_track == plan.full_track) return tracks + " of " + full;
    return tracks + ": " + number(plan.tracks - 1) + " of " + full + ", 1 of " +
           number(plan.last_track);
  }
  std::string text = "1 track of " + count_of(plan.last_track, "position");
  if (plan.dropped != 0) {
    text += ", " + count_of(plan.dropped, "link point") + " dropped";
  } else if (plan.simplified_from != 0) {
    text += ", simplified from " + number(plan.simplified_from);
  }
  return text;
}

std::string listed_name(std::string_view name, uint64_t name_bytes) {
  return fitted_name(name, name_bytes, SIZE_MAX);
}

std::string fitted_name(std::string_view name, uint64_t name_bytes,
                        size_t columns) {
  const bool whole = name_bytes <= name.size();
  std::string shown =
      printable(whole ? name : name.substr(0, whole_utf8_prefix(name)));
  if (whole && display_columns(shown) + 2 <= columns) {
    return "\"" + shown + "\"";
  }
  // Room for the quotes and the dots.
  const size_t room = columns < 5 ? 0 : columns - 5;
  shown.resize(fitting_prefix(shown, room));
  return "\"" + shown + "\"...";
}

std::string left_out_line(uint64_t count, std::string_view things) {
  return "(" + number(count) + " more " + std::string(things) +
         " not shown here)\n";
}

}  // namespace text

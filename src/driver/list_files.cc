#include "driver/list_files.h"

#include <string_view>

#include "driver/diagnostics.h"
#include "driver/file_report.h"
#include "driver/input_file.h"
#include "driver/messages.h"
#include "driver/platform/file_names.h"

namespace driver {

namespace {

// The columns, right-aligned to these widths; the name is left-aligned and
// padded to NAME_WIDTH, and a longer one pushes the rest of its row along.
constexpr int RECORD_WIDTH = 7;
constexpr int OFFSET_WIDTH = 12;
constexpr int TYPE_WIDTH = 4;
constexpr int BYTES_WIDTH = 11;
constexpr size_t NAME_WIDTH = 20;
constexpr int ROUTE_POINTS_WIDTH = 12;
constexpr int LINK_POINTS_WIDTH = 11;
constexpr int POSITIONS_WIDTH = 9;

std::string right(std::string_view text, int width) {
  std::string padded;
  if (text.size() < static_cast<size_t>(width)) {
    padded.assign(static_cast<size_t>(width) - text.size(), ' ');
  }
  return padded.append(text);
}

std::string right(uint64_t number, int width) {
  return right(std::to_string(number), width);
}

// Left-aligned by the characters it shows: each UTF-8 character counts
// once, whatever its bytes.
std::string left(std::string text, size_t width) {
  size_t shown = 0;
  for (char c : text) shown += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

std::string column_heading() {
  return right("record", RECORD_WIDTH) + right("offset", OFFSET_WIDTH) + "  " +
         left("type", TYPE_WIDTH) + right("bytes", BYTES_WIDTH) + "  " +
         left("name", NAME_WIDTH) + right("route points", ROUTE_POINTS_WIDTH) +
         right("link points", LINK_POINTS_WIDTH + 2) +
         right("positions", POSITIONS_WIDTH + 2) + "  as tracks\n";
}

// Prints the heading once the preamble is accepted, then the rows.
class RowPrinter : public convert::ListingObserver {
 public:
  RowPrinter(std::ostream* out, const std::string& name)
      : out_(out), name_(name) {}

  void begin(gdb::GdbVersion version) override {
    if (!out_) return;
    *out_ << printable_name(name_) << ": GDB version "
          << static_cast<char>(version) << '\n'
          << column_heading();
  }

  void record(const convert::RecordEntry& entry) override {
    if (!out_) return;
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
    *out_ << row << '\n';
  }

 private:
  std::ostream* out_;
  const std::string& name_;
};

std::string totals_line(const convert::ListingTotals& totals) {
  std::string line = std::to_string(totals.records) +
                     (totals.records == 1 ? " record" : " records");
  std::string types;
  for (size_t type = 0; type < totals.by_type.size(); ++type) {
    if (totals.by_type[type] == 0) continue;
    types += (types.empty() ? "" : ", ") +
             std::to_string(totals.by_type[type]) + " " +
             type_letter(static_cast<uint8_t>(type));
  }
  line += " (" + types + "), " + std::to_string(totals.routes) +
          (totals.routes == 1 ? " route" : " routes") + ", " +
          std::to_string(totals.track_positions) + " track positions\n";
  return line;
}

}  // namespace

FileReport list_file(const std::string& name,
                     const convert::TrackOptions& options, bool quiet,
                     std::ostream& out, FileSystem& files) {
  FileReport report;
  report.what = name;
  InputFile input(path_from_utf8(name), files);
  if (!input.is_open()) {
    report.outcome = Outcome::cant_open_input;
    report.why = input.error().message();
    return report;
  }
  RowPrinter rows(quiet ? nullptr : &out, name);
  io::ByteReader reader(input);
  convert::ListingTotals totals;
  convert::Result result = convert::list_stream(reader, options, rows, totals);
  if (!result.ok()) {
    report.outcome = outcome_of(result.status);
    report.why = failure_reason(result.status, result.failure, input.error());
    return report;
  }
  if (quiet) return report;
  out << totals_line(totals);
  std::optional<uint64_t> size = input.regular_size();
  if (size && *size > totals.end) {
    uint64_t after = *size - totals.end;
    out << after << (after == 1 ? " byte" : " bytes")
        << " after the end record, never read or converted\n";
  }
  return report;
}

std::string describe_plan(const convert::TrackPlan& plan) {
  const std::string positions = std::to_string(plan.last_track);
  if (plan.tracks > 1) {
    const std::string tracks = std::to_string(plan.tracks) + " tracks";
    const std::string full = std::to_string(plan.full_track);
    if (plan.last_track == plan.full_track) {
      return tracks + " of " + full + " positions";
    }
    return tracks + ": " + std::to_string(plan.tracks - 1) + " of " + full +
           " positions, 1 of " + positions;
  }
  if (plan.dropped != 0) {
    return "1 track, " + positions + " positions, " +
           std::to_string(plan.dropped) + " link points dropped";
  }
  if (plan.simplified_from != 0) {
    return "1 track, " + positions + " of " +
           std::to_string(plan.simplified_from) + " positions";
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

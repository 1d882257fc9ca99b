// The listing's lines: rows that fit 80 columns, names cut to their column,
// the totals and the lines that -v adds. What the tool prints for a whole
// file is checked in report_test.cc.

#include "text/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace text {
namespace {

const std::string CJK = "\xE6\x97\xA5";          // 日, two columns
const std::string ACUTE = "e\xCC\x81";           // e and a combining accent
const std::string BICYCLE = "\xF0\x9F\x9A\xB2";  // two columns
const std::string RLO = "\xE2\x80\xAE";  // right-to-left override, escaped
const std::string LRI = "\xE2\x81\xA6";  // left-to-right isolate, escaped

std::string repeat(const std::string& text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

// The lines of `text`, without their line breaks.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// fitted_name gets 22 columns here: two quotes leave 20 for a whole name, and a cut name also
// loses three to "...", leaving 17.
TEST(ListingText, NamesAreCutToTheirColumnsAtAWholeCharacterOrEscape) {
  struct Case {
    const char* what;
    std::string name;
    // A nonzero count larger than the name's size marks a name kept only in part, which is always
    // shown with "...".
    uint64_t name_bytes;  // 0: the name's size
    std::string shown;
  };
  const std::string a16(16, 'a');
  // Escapes take four columns each: 16 a's plus one escape is 20 columns, over 17, so the escape
  // goes; 13 a's plus one is 17 and fits. Wide characters take two: 11 of them are cut to 8, since
  // 9 would need 18.
  const Case cases[] = {
      {"short", "Trip", 0, "\"Trip\""},
      {"20 characters fit whole", std::string(20, 'a'), 0,
       "\"" + std::string(20, 'a') + "\""},
      {"21 do not", std::string(21, 'a'), 0,
       "\"" + std::string(17, 'a') + "\"..."},
      {"quotes and backslashes count as escaped", "say \"hi\" \\o/", 0,
       "\"say \\\"hi\\\" \\\\o/\""},
      {"an escape that would cross the edge goes whole",
       a16 + "\x1B[31m and more", 0, "\"" + a16 + "\"..."},
      {"an escaped quote too", a16 + "\"quoted\" and more", 0,
       "\"" + a16 + "\"..."},
      {"an escape that ends at the edge stays",
       std::string(13, 'a') + "\x1B[31m and more", 0,
       "\"" + std::string(13, 'a') + "\\x1B\"..."},
      {"a C1 control is two escapes", std::string(12, 'a') + "\xC2\x9B" + "bcd",
       0, "\"" + std::string(12, 'a') + "\\xC2\"..."},
      {"a bidirectional override is three", RLO + "Trip", 0,
       "\"\\xE2\\x80\\xAETrip\""},
      {"an isolate too, cut between them", std::string(10, 'a') + LRI + "bcd",
       0, "\"" + std::string(10, 'a') + "\\xE2\"..."},
      {"a paragraph separator too",
       "a\xE2\x80\xA9"
       "b",
       0, "\"a\\xE2\\x80\\xA9b\""},
      {"10 wide characters fit whole", repeat(CJK, 10), 0,
       "\"" + repeat(CJK, 10) + "\""},
      {"a wide character that would cross the edge goes whole", repeat(CJK, 11),
       0, "\"" + repeat(CJK, 8) + "\"..."},
      {"one column left over", "a" + repeat(CJK, 10), 0,
       "\"a" + repeat(CJK, 8) + "\"..."},
      {"emoji", repeat(BICYCLE, 12), 0, "\"" + repeat(BICYCLE, 8) + "\"..."},
      {"combining accents stay on their letters", repeat(ACUTE, 20), 0,
       "\"" + repeat(ACUTE, 20) + "\""},
      {"and are cut with them", repeat(ACUTE, 21), 0,
       "\"" + repeat(ACUTE, 17) + "\"..."},
      {"a name past the bound that is kept is cut the same",
       std::string(200, 'n'), 1000, "\"" + std::string(17, 'n') + "\"..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The full size stands in when no count is given.
    const uint64_t bytes = c.name_bytes ? c.name_bytes : c.name.size();
    const std::string shown = fitted_name(c.name, bytes, 22);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(display_columns(shown), 22u);
    // With room enough, the name as -v shows it.
    EXPECT_EQ(fitted_name(c.name, bytes, SIZE_MAX), listed_name(c.name, bytes));
  }
  // A name past the bound shows what is kept when there is room for it.
  EXPECT_EQ(fitted_name("ab", 10, 80), "\"ab\"...");
  // Four columns are exactly a two-letter name and its quotes, and all its bytes are kept, so
  // nothing is cut.
  EXPECT_EQ(fitted_name("ab", 2, 4), "\"ab\"");
}

// Names of up to 20 characters of any kind, and numbers as wide as their
// columns: no row is wider than 80 columns on a terminal.
TEST(ListingText, RowsFitEightyColumns) {
  // The names cover plain, wide, combining, escaped and bidirectional characters, each filling or
  // overfilling the name column.
  const std::string names[] = {
      "",
      std::string(20, 'W'),
      repeat(CJK, 20),
      repeat(BICYCLE, 20),
      repeat(ACUTE, 20),
      repeat("\x1B", 20),
      repeat("\"", 20),
      repeat("\xC2\x9B", 20),
      repeat(RLO, 20),
      "a" + LRI + repeat(CJK, 9),
      "Tr" + repeat(CJK, 9) + "\x07" + repeat("\\", 8),
  };
  // The heading gives the first two lines, so rows begin at index 2.
  std::vector<std::string> lines = lines_of(listing_heading("trip.gdb", 'm'));
  const convert::TrackPlan plans[] = {
      {1, 0, 7, 0, 0},           // 1 track
      {1, 0, 10000, 14990, 0},   // 1 track, cut
      {3, 10000, 5002, 0, 0},    // 3 tracks
      {1, 0, 10000, 0, 24990},   // simplified
      {999, 10000, 5002, 0, 0},  // 999 tracks
  };
  for (const std::string& name : names) {
    for (const convert::TrackPlan& plan : plans) {
      convert::RouteSummary route;
      route.name = name;
      route.name_bytes = name.size();
      // The largest numbers each column is meant to hold, so the widths are tested at their
      // widest.
      route.positions = 999999999;
      route.plan = plan;
      convert::RecordEntry entry{999999,    9999999999, 'R',
                                 999999999, &route,     nullptr};
      lines.push_back(lines_of(listing_row(entry))[0]);
    }
    convert::TrackSummary track{name, name.size(), 999999999};
    convert::RecordEntry entry{999999,    9999999999, 'T',
                               999999999, nullptr,    &track};
    lines.push_back(lines_of(listing_row(entry))[0]);
  }
  // A record that is neither a route nor a track has no name column; its type byte is shown
  // escaped.
  convert::RecordEntry other{999999,    9999999999, 0x01,
                             999999999, nullptr,    nullptr};
  lines.push_back(lines_of(listing_row(other))[0]);
  for (const std::string& line : lines) {
    EXPECT_LE(display_columns(line), 80u) << line;
  }
  // A cut route's row takes them all.
  EXPECT_EQ(display_columns(lines[3]), 80u) << lines[3];
}

// The columns line up under their headings.
TEST(ListingText, RowsLineUpUnderTheHeadings) {
  convert::RouteSummary route;
  route.name = "Trip";
  route.name_bytes = 4;
  route.positions = 5;
  route.plan = {1, 0, 5, 0, 0};
  convert::TrackSummary track{"Earlier", 7, 2};
  EXPECT_EQ(listing_heading("trip.gdb", 'm'),
            "trip.gdb: GDB version m\n"
            "record     offset type     bytes  name                   "
            "positions  as tracks\n");
  EXPECT_EQ(listing_row({2, 75, 'R', 357, &route, nullptr}),
            "     2         75 R          357  \"Trip\"                   "
            "      5  1 track\n");
  EXPECT_EQ(listing_row({3, 437, 'T', 45, nullptr, &track}),
            "     3        437 T           45  \"Earlier\"                "
            "      2\n");
  // A name that would reorder its line is shown escaped, measured as shown.
  convert::TrackSummary reversed{RLO + "Trip", 7, 2};
  EXPECT_EQ(listing_row({3, 437, 'T', 45, nullptr, &reversed}),
            "     3        437 T           45  \"\\xE2\\x80\\xAETrip\"       "
            "      2\n");
  // An unknown type byte is shown as an escape, and the row ends after its size.
  EXPECT_EQ(listing_row({4, 487, 0xFF, 4, nullptr, nullptr}),
            "     4        487 \\xFF         4\n");
  // A number wider than its column pushes the row along, a space apart.
  EXPECT_EQ(
      listing_row({1234567, 12345678901, 'W', 4294967295, nullptr, nullptr}),
      "1234567 12345678901 W    4294967295\n");
}

TEST(ListingText, TotalsSayWhatTheFileHoldsAndWhatAConversionMakes) {
  struct Case {
    uint64_t routes, converted_tracks, converted_positions;
    uint64_t tracks, track_points, other_layout_tracks;
    std::string text;
  };
  const Case cases[] = {
      {1, 1, 5, 1, 5, 0,
       "1 route (1 track of 5 positions when converted)\n1 track of 5 "
       "positions"},
      {3, 4, 21873, 2, 10045, 0,
       "3 routes (4 tracks of 21873 positions when converted)\n2 tracks of "
       "10045 positions"},
      {3, 4, 21873, 3, 10045, 1,
       "3 routes (4 tracks of 21873 positions when converted)\n3 tracks: 2 of "
       "10045 positions, 1 of another layout"},
      {0, 0, 0, 0, 0, 0, "0 routes\n0 tracks"},
      {1, 1, 1, 1, 1, 0,
       "1 route (1 track of 1 position when converted)\n1 track of 1 "
       "position"},
      {2, 2, 0, 2, 0, 0,
       "2 routes (2 tracks of 0 positions when converted)\n2 tracks of 0 "
       "positions"},
      {0, 0, 0, 1, 0, 1, "0 routes\n1 track of another layout"},
      {0, 0, 0, 2, 1, 1,
       "0 routes\n2 tracks: 1 of 1 position, 1 of another layout"},
  };
  for (const Case& c : cases) {
    convert::ListingTotals totals;
    totals.records = 1;
    totals.by_type['V'] = 1;
    totals.routes = c.routes;
    totals.converted_tracks = c.converted_tracks;
    totals.converted_positions = c.converted_positions;
    totals.tracks = c.tracks;
    totals.track_points = c.track_points;
    totals.other_layout_tracks = c.other_layout_tracks;
    // The records line comes first and is the same in every case, since only the route and track
    // totals vary.
    EXPECT_EQ(totals_line(totals), "1 record (1 V)\n" + c.text + "\n");
  }
}

TEST(ListingText, VerboseLinesGiveTheNameInFullAndARoutesCounts) {
  // Longer than the listing's name column, so only the verbose line shows it whole.
  const std::string long_name = "A name of more than twenty characters";
  convert::RouteSummary route;
  route.name = long_name;
  route.name_bytes = long_name.size();
  route.route_points = 3;
  route.link_points = 24992;
  route.positions = 24990;
  route.plan = {3, 10000, 4992, 0, 0};
  EXPECT_EQ(listing_details({2, 75, 'R', 357, &route, nullptr}),
            "        name \"A name of more than twenty characters\"\n"
            "        3 route points, 24992 link points, 24990 positions; as "
            "tracks: 3 tracks: 2 of 10000 positions, 1 of 4992\n");
  route.route_points = 1;
  route.link_points = 1;
  route.positions = 1;
  route.plan = {1, 0, 1, 0, 0};
  // Only 200 of 1000 bytes are kept: -v shows all 200, with "..." for the rest.
  route.name = std::string(200, 'n');
  route.name_bytes = 1000;
  EXPECT_EQ(listing_details({2, 75, 'R', 357, &route, nullptr}),
            "        name \"" + std::string(200, 'n') +
                "\"...\n"
                "        1 route point, 1 link point, 1 position; as tracks: 1 "
                "track of 1 position\n");
  convert::TrackSummary track{"Tab\there", 8, 2};
  // A tab is shown escaped, as in the listing row.
  EXPECT_EQ(listing_details({3, 437, 'T', 45, nullptr, &track}),
            "        name \"Tab\\x09here\"\n");
  // A record with neither a route nor a track gets no verbose lines.
  EXPECT_EQ(listing_details({4, 487, 'V', 4, nullptr, nullptr}), "");
}

}  // namespace
}  // namespace text

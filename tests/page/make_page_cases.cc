// Writes the GDB files that the page's browser tests convert, in the page
// and with the tool, to compare the two:
//
//   make_page_cases FOLDER
//
// For each version the tool reads: the example; a file of routes that a
// small --max-points cuts, splits or simplifies (a U-turn detour, a route
// longer than the default capacity, repeats, flagged link points, an empty
// path); a file of routes whose names hold bytes that must be escaped; and
// two damaged files, one cut inside a route record and one whose route runs
// past its record's length. Then files that fail before any record, a file
// with bytes after its end record, files with names that a batch must keep
// (spaces, accents, a second '.', characters outside Latin), and the two
// files whose drawings the tests look at: an L-shaped route whose cut part
// turns away from its track, and a detour to simplify.
#include <cstdio>
#include <string>
#include <vector>

#include "support/gdb_builder.h"

namespace {

using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::LinkPoint;
using gdbtest::RoutePoint;

constexpr char VERSIONS[] = {'k', 'l', 'm'};

bool write_file(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !ok) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

// Signed coordinates as the file stores them.
uint32_t coordinate(int32_t value) { return static_cast<uint32_t>(value); }

// A straight run east from (first, second), `count` positions `step` apart.
std::vector<LinkPoint> run_east(int32_t first, int32_t second, int count,
                                int32_t step) {
  std::vector<LinkPoint> links;
  for (int i = 0; i < count; ++i) {
    links.push_back({coordinate(first), coordinate(second + i * step)});
  }
  return links;
}

// A road east with a U-turn north and back in its middle, over three route
// points; some link points are flagged, and the second point repeats the
// first one's last position.
std::vector<RoutePoint> detour(const std::string& first_name) {
  std::vector<LinkPoint> start = run_east(-1000, -5000, 12, 100);
  std::vector<LinkPoint> side;
  for (int i = 0; i < 8; ++i) {  // north, then back south beside it
    side.push_back({coordinate(-1000 + (i + 1) * 100), coordinate(-3900)});
  }
  for (int i = 7; i >= 0; --i) {
    side.push_back({coordinate(-1000 + i * 100), coordinate(-3850)});
  }
  side[3].flag = 1;
  std::vector<LinkPoint> end = run_east(-1000, -3850, 14, 100);
  end[0].flag = 2;  // the repeat of the side trip's last position
  return {{first_name, start, 1},
          {"Side trip", side, 0},
          {"End", end, 0},
          {"Arrival", {}, 0}};
}

Bytes routes_file(char version) {
  Builder b;
  b.bytes(gdbtest::preamble(version, {"rtetrk", "page tests", "", "routes"}));
  b.record('W', Builder().cstring("Camp").fill(24, 0x10).build());
  b.record('R', gdbtest::route_body(version, "Detour", detour("Start")));
  // Longer than a track holds by default: cut at 10000 without options.
  b.record('R',
           gdbtest::route_body(version, "Long way",
                               {{"A", gdbtest::distinct_links(6000, 7), 0},
                                {"B", gdbtest::distinct_links(6500, 20000), 0},
                                {"C", {}, 0}}));
  // Consecutive repeats, which the track drops.
  std::vector<LinkPoint> repeats = {{5, 5}, {5, 5}, {5, 5}, {6, 7},
                                    {6, 7}, {8, 9}, {8, 9}};
  b.record('R', gdbtest::route_body(version, "Repeats",
                                    {{"Here", repeats, 0}, {"There", {}, 0}}));
  // No path at all: the first route point has no link points.
  b.record('R', gdbtest::route_body(version, "Empty", {{"Nowhere", {}, 0}}));
  b.record('T', gdbtest::track_body(version, "Old track", {{1, 2}, {3, 4}}));
  b.record('V', Builder().u8(0).fill(3, 0x20).build());
  return b.build();
}

// Names that the tool escapes, cuts or measures in columns.
Bytes names_file(char version) {
  const std::vector<std::string> names = {
      std::string("Red \x1B[31m alert"),
      std::string("Bad \xFF\xFE UTF-8 \xC3"),
      std::string("Quote \" and back\\slash"),
      std::string("\xE4\xB8\xAD\xE6\x96\x87 route"),  // wide characters
      std::string("Cafe\xCC\x81"),                    // a combining accent
      std::string("C1 \xC2\x9B and DEL \x7F"),
      std::string("Tab\tand\nnewline"),
      std::string(250, 'n') + "\xC3\xA9",  // longer than a name shows
      std::string(),
  };
  Builder b;
  b.bytes(gdbtest::preamble(version, {"\x01odd", "\xFF", "", "names"}));
  int32_t origin = 0;
  for (const std::string& name : names) {
    std::vector<RoutePoint> points = {
        {name + " start", run_east(origin, 0, 9, 50), 0},
        {std::string("\x1B point \xFF"), run_east(origin + 10, 450, 3, 50), 1},
        {"", {}, 0}};
    b.record('R', gdbtest::route_body(version, name, points));
    origin += 100;
  }
  b.record('T', gdbtest::track_body(version, "Track \x1B\xFF", {{9, 9}}));
  b.record('V', Builder().u8(0).fill(3, 0x20).build());
  return b.build();
}

// The route's content runs past its record's length; the records after it
// are whole.
Bytes corrupt_file(char version) {
  Bytes body = gdbtest::route_body(version, "Detour", detour("Start"));
  body.resize(body.size() - 40);
  Builder b;
  b.bytes(gdbtest::preamble(version));
  b.record('R', gdbtest::route_body(version, "Fine",
                                    {{"P", run_east(0, 0, 4, 9), 0}}));
  b.record('R', body);
  b.record('T', gdbtest::track_body(version, "After", {{1, 1}}));
  b.record('V', Builder().u8(0).fill(3, 0x20).build());
  return b.build();
}

// Drawn with --max-points 8: a run east, which the track keeps, then a run
// north, which is cut off.
Bytes drawing_cut_file() {
  std::vector<LinkPoint> links = run_east(0, 0, 8, 1000);
  for (int i = 1; i <= 8; ++i) links.push_back({coordinate(i * 1000), 7000});
  Builder b;
  b.bytes(gdbtest::preamble('m', {"rtetrk", "drawing", "", "cut"}));
  b.record('R', gdbtest::route_body('m', "Cut short",
                                    {{"West", links, 0}, {"North", {}, 0}}));
  b.record('V', Builder().u8(0).fill(3, 0x20).build());
  return b.build();
}

Bytes drawing_simplify_file() {
  Builder b;
  b.bytes(gdbtest::preamble('m', {"rtetrk", "drawing", "", "simplify"}));
  b.record('R', gdbtest::route_body('m', "U-turn", detour("Start")));
  b.record('V', Builder().u8(0).fill(3, 0x20).build());
  return b.build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_page_cases FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::vector<std::pair<std::string, Bytes>> files;
  for (char version : VERSIONS) {
    const std::string v(1, version);
    Bytes routes = routes_file(version);
    files.push_back({"example-" + v + ".gdb", gdbtest::example_file(version)});
    files.push_back({"routes-" + v + ".gdb", routes});
    files.push_back({"names-" + v + ".gdb", names_file(version)});
    // Cut inside the long route's link points.
    Bytes truncated(routes.begin(), routes.begin() + routes.size() / 2);
    files.push_back({"truncated-" + v + ".gdb", truncated});
    files.push_back({"corrupt-" + v + ".gdb", corrupt_file(version)});
  }
  Bytes example = gdbtest::example_file();
  Bytes after_end = example;
  after_end.insert(after_end.end(), 37, 0x5A);
  Bytes no_end(example.begin(), example.end() - 9);  // without the V record
  Bytes unknown_version = gdbtest::preamble('x');
  unknown_version.insert(unknown_version.end(), example.begin() + 41,
                         example.end());
  Bytes preamble_cut(example.begin(), example.begin() + 20);
  files.push_back({"not-gdb.gdb", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}});
  files.push_back({"empty.gdb", Bytes{}});
  files.push_back({"unknown-version.gdb", unknown_version});
  files.push_back({"preamble-cut.gdb", preamble_cut});
  files.push_back({"no-end.gdb", no_end});
  files.push_back({"after-end.gdb", after_end});
  files.push_back({"Tour de l'\xC3\xA9t\xC3\xA9 2024.gdb", example});
  files.push_back({"trip.2024.gdb", example});
  files.push_back({"\xE8\xB7\xAF\xE7\xBA\xBF.gdb", example});
  files.push_back({"drawing-cut.gdb", drawing_cut_file()});
  files.push_back({"drawing-simplify.gdb", drawing_simplify_file()});
  for (const auto& [name, bytes] : files) {
    if (!write_file(folder + name, bytes)) return 1;
  }
  std::printf("%zu files in %s\n", files.size(), argv[1]);
  return 0;
}

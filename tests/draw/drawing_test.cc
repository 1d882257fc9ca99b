/*
 * Tests the SVG drawing that watches a conversion. Each test builds a GDB file of routes in memory
 * with the gdbtest builder. draw() then runs convert_stream twice: once with a do-nothing
 * observer, and once with a Drawing teed beside it, and it requires the two outputs to be
 * identical. Small string scanners (count, attribute, class_paths, xs) then pick the SVG text
 * apart, reading path elements by class and pulling out their x coordinates. This lets the checks
 * compare where tracks, cut parts, joins and removed dots land. Where xmllint is installed, it
 * also checks that each document is well-formed.
 */
#include "draw/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "support/gdb_builder.h"
#include "support/streams.h"
#include "support/temp_dir.h"

namespace {

using convert::LongRoute;
using convert::TrackOptions;
using gdbtest::Bytes;
using gdbtest::LinkPoint;
using gdbtest::RoutePoint;

struct Route {
  std::string name;
  std::vector<RoutePoint> points;
};

// Builds a whole file: the preamble for 'm', one 'R' record per route in the given order, then a
// closing 'V' record whose body is a zero byte followed by three spaces.
Bytes file_of(const std::vector<Route>& routes) {
  gdbtest::Builder b;
  b.bytes(gdbtest::preamble('m'));
  for (const Route& route : routes) {
    b.record('R', gdbtest::route_body('m', route.name, route.points));
  }
  b.record('V', gdbtest::Builder().u8(0).fill(3, 0x20).build());
  return b.build();
}

// One route point per `per_point` link points, named P1, P2, ...
Route route_of(const std::vector<LinkPoint>& links, size_t per_point = 1000,
               std::string name = "R") {
  Route route{std::move(name), {}};
  // Steps through the links in strides of per_point, and the last point takes what remains. With
  // per_point 3, 10 links give points of 3, 3, 3 and 1 link. per_point must be above zero, or i
  // never advances.
  for (size_t i = 0; i < links.size(); i += per_point) {
    RoutePoint point;
    point.name = "P" + std::to_string(route.points.size() + 1);
    // The end is clamped to links.size(), so the last stride never reaches past the vector.
    point.links.assign(links.begin() + static_cast<std::ptrdiff_t>(i),
                       links.begin() + static_cast<std::ptrdiff_t>(std::min(
                                           links.size(), i + per_point)));
    route.points.push_back(std::move(point));
  }
  return route;
}

// Signed coordinates are stored as their uint32_t bit patterns, so at(-1, 0) gives up 0xFFFFFFFF;
// this is how the zigzag reaches negative positions.
LinkPoint at(int32_t up, int32_t right) {
  return {static_cast<uint32_t>(up), static_cast<uint32_t>(right)};
}

// Gives count points, starting at (up, right) and adding the steps each time. For example, line(3,
// 100, 0) gives ups 0, 100 and 200, all at right 0.
std::vector<LinkPoint> line(int count, int32_t up_step, int32_t right_step,
                            int32_t up = 0, int32_t right = 0) {
  std::vector<LinkPoint> links;
  for (int i = 0; i < count; ++i) {
    links.push_back(at(up + i * up_step, right + i * right_step));
  }
  return links;
}

// Every other TrackOptions field keeps its default.
TrackOptions options_of(LongRoute long_route, uint32_t capacity) {
  TrackOptions options;
  options.long_route = long_route;
  options.capacity = capacity;
  return options;
}

// svg is the whole document; not_drawn is what routes_not_drawn() reported once the conversion had
// finished.
struct Drawn {
  std::string svg;
  uint64_t not_drawn;
};

// Converts `file` with a drawing watching beside another observer, and checks
// that drawing changed nothing of the output.
Drawn draw(const Bytes& file, const TrackOptions& options,
           const draw::DrawLimits& limits = {},
           const std::string& heading = "in.gdb") {
  // The first run gives the reference output, using an observer that records nothing.
  gdbtest::Streams plain(file);
  convert::TrackObserver nothing;
  EXPECT_TRUE(
      convert::convert_stream(plain.in, plain.out, options, nothing).ok());
  // The second run reads the same bytes from fresh streams, because the first run has already
  // consumed its own.
  gdbtest::Streams drawn(file);
  draw::Drawing drawing(heading, options, limits);
  // ObserverTee hands events to both observers, so the drawing watches the same conversion the
  // plain run performed.
  convert::ObserverTee both(nothing, drawing);
  EXPECT_TRUE(convert::convert_stream(drawn.in, drawn.out, options, both).ok());
  EXPECT_EQ(drawn.output(), plain.output());
  // The picture is read only after convert_stream has returned.
  return {drawing.svg(), drawing.routes_not_drawn()};
}

// Whether xmllint finds the document well-formed; skips the test where
// xmllint is missing.
::testing::AssertionResult well_formed(const std::string& svg) {
  // xmllint reads a path, so the SVG is first written to a file in a temporary folder.
  gdbtest::ScopedTempDir dir;
  const std::string path = (dir.path() / "drawing.svg").string();
  gdbtest::write_file(path, Bytes(svg.begin(), svg.end()));
  // Errors go to a side file so they can be put into the failure message; both paths are quoted in
  // single quotes for the shell.
  const std::string command =
      "xmllint --noout '" + path + "' 2> '" + path + ".err'";
  // A zero status from system() means xmllint accepted the document.
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  // If the error file cannot be read, the failure carries only the prefix.
  const auto errors = gdbtest::read_file(path + ".err");
  return ::testing::AssertionFailure()
         << "xmllint: "
         << (errors ? std::string(errors->begin(), errors->end()) : "");
}

// The probe runs once per process, and the static keeps its answer for every later call.
bool have_xmllint() {
  static const bool have =
      std::system("xmllint --version > /dev/null 2>&1") == 0;
  return have;
}

// Checks the document with xmllint where it is installed.
void check_well_formed(const std::string& svg) {
  if (have_xmllint()) {
    EXPECT_TRUE(well_formed(svg));
  }
}

// Counts occurrences that do not overlap, because the search resumes past each match: count("aaa",
// "aa") is 1.
size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++found;
  }
  return found;
}

// The value of an attribute of an element's text, or "".
std::string attribute(const std::string& element, const std::string& name) {
  // The leading space keeps a short name from matching the end of a longer one; for example, "
  // d=\"" does not match inside " id=\"".
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  // With no closing quote, find returns npos and substr takes the rest of the text.
  return element.substr(from, element.find('"', from) - from);
}

// The paths of a class, in order: their colours and data.
struct Path {
  std::string stroke, data;
};
// Each element is taken from "<path " up to the next "/>", so only self-closing paths are read
// whole. Paths of any other class are passed over, and the order of the document is kept.
std::vector<Path> class_paths(const std::string& svg, const std::string& name) {
  std::vector<Path> found;
  for (size_t at = svg.find("<path "); at != std::string::npos;
       at = svg.find("<path ", at + 1)) {
    const std::string element = svg.substr(at, svg.find("/>", at) - at);
    if (attribute(element, "class") == name) {
      found.push_back({attribute(element, "stroke"), attribute(element, "d")});
    }
  }
  return found;
}

std::vector<std::string> paths(const std::string& svg,
                               const std::string& name) {
  std::vector<std::string> found;
  for (const Path& path : class_paths(svg, name)) found.push_back(path.data);
  return found;
}

std::set<std::string> colours(const std::string& svg, const std::string& name) {
  std::set<std::string> found;
  for (const Path& path : class_paths(svg, name)) found.insert(path.stroke);
  return found;
}

// The x coordinates in path data: the first number of each pair.
std::vector<long> xs(const std::string& data) {
  std::vector<long> found;
  bool first = true;
  for (size_t at = 0; at < data.size();) {
    if (data[at] == '-' || (data[at] >= '0' && data[at] <= '9')) {
      size_t end;
      // stol reports in end how many characters it read, so at jumps past the whole number,
      // including its sign.
      const long value = std::stol(data.substr(at), &end);
      if (first) found.push_back(value);
      first = !first;
      at += end;
    } else {
      if (data[at] == 'h') first = false;  // "h0": a dot's length
      ++at;
    }
  }
  return found;
}

TEST(Drawing, EachPanelShowsWhatBecameOfItsRoute) {
  struct Case {
    const char* what;
    TrackOptions options;
    std::vector<LinkPoint> links;
    // Apart from tracks, these are the expected counts of cut paths, distinct track strokes, dots
    // in the first join path and dots in the first removed path.
    size_t cut, tracks, track_colours, join_dots, removed_dots;
  };
  // A zigzag, each point further out than the one before.
  std::vector<LinkPoint> zigzag;
  // Even i go up by i and odd i go down by i, so each position lies further out, while right grows
  // by 10 at each step.
  for (int i = 0; i < 10; ++i)
    zigzag.push_back(at(i % 2 == 0 ? i : -i, i * 10));
  // For example, split with capacity 4 makes 10 links into three tracks of distinct colours joined
  // at 2 dots, while simplify with capacity 4 marks 6 of the zigzag's positions as removed.
  const Case cases[] = {
      {"fits", options_of(LongRoute::cut, 10), line(10, 3, 7), 0, 1, 1, 0, 0},
      {"cut", options_of(LongRoute::cut, 4), line(10, 3, 7), 1, 1, 1, 0, 0},
      {"split", options_of(LongRoute::split, 4), line(10, 3, 7), 0, 3, 3, 2, 0},
      {"split, kept",
       [] {
         TrackOptions options = options_of(LongRoute::split, 4);
         options.keep_routes = true;
         return options;
       }(),
       line(10, 3, 7), 0, 3, 3, 2, 0},
      {"simplified", options_of(LongRoute::simplify, 4), zigzag, 0, 1, 1, 0, 6},
      {"one position",
       options_of(LongRoute::cut, 4),
       {at(5, 5), at(5, 5)},
       0,
       1,
       1,
       0,
       0},
      {"upright line", options_of(LongRoute::split, 2), line(3, 100, 0), 0, 1,
       2, 1, 0},
      {"level line", options_of(LongRoute::simplify, 2),
       line(5, 0, -100000, 0, INT32_MAX), 0, 1, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Route points hold 3 link points each, and the route is named Trip so that the panel's
    // heading can be found.
    const Drawn drawn =
        draw(file_of({route_of(c.links, 3, "Trip")}), c.options);
    check_well_formed(drawn.svg);
    EXPECT_EQ(drawn.not_drawn, 0u);
    EXPECT_EQ(count(drawn.svg, "class=\"panel\""), 1u);
    // The heading shows the name quoted, with the quotes escaped as &quot;, followed by the number
    // of link points.
    EXPECT_NE(drawn.svg.find("route &quot;Trip&quot;: " +
                             std::to_string(c.links.size()) + " link points"),
              std::string::npos);
    EXPECT_EQ(paths(drawn.svg, "route").size(), 1u);
    EXPECT_EQ(paths(drawn.svg, "cut").size(), c.cut);
    EXPECT_EQ(colours(drawn.svg, "track").size(), c.track_colours);
    const std::vector<std::string> joins = paths(drawn.svg, "join");
    // Each dot is a zero-length "h0" segment, so counting them counts dots; a missing join path
    // counts as none.
    EXPECT_EQ(joins.empty() ? 0 : count(joins[0], "h0"), c.join_dots);
    const std::vector<std::string> removed = paths(drawn.svg, "removed");
    EXPECT_EQ(removed.empty() ? 0 : count(removed[0], "h0"), c.removed_dots);
    // Each route point's start: route points of 3 link points.
    EXPECT_EQ(
        count(drawn.svg, "<title>route point "),
        c.what == std::string("one position") ? 1u : (c.links.size() + 2) / 3);
    // Neither nan nor inf may appear in any case, including a single repeated position and lines
    // that have no extent across.
    EXPECT_EQ(drawn.svg.find("nan"), std::string::npos);
    EXPECT_EQ(drawn.svg.find("inf"), std::string::npos);
  }
  // The skip comes after every case, so all other expectations still run and only the report notes
  // that the XML went unchecked.
  if (!have_xmllint()) GTEST_SKIP() << "no xmllint: XML not checked";
}

TEST(Drawing, CutPartStartsWhereTheTrackEnds) {
  // Out along a level line, cut after 4 positions: the dashed part starts at
  // the track's last pixel and reaches the route's end.
  const Drawn drawn = draw(file_of({route_of(line(10, 0, 100), 5)}),
                           options_of(LongRoute::cut, 4));
  // On a level line, x grows along the route, so comparing x values alone shows where each part
  // begins and ends.
  const std::vector<long> track = xs(paths(drawn.svg, "track").at(0));
  const std::vector<long> cut = xs(paths(drawn.svg, "cut").at(0));
  const std::vector<long> route = xs(paths(drawn.svg, "route").at(0));
  ASSERT_FALSE(track.empty());
  ASSERT_FALSE(cut.empty());
  // The dashed part must start on the pixel where the track stops and end where the route does,
  // and the track must stop short of the route's end.
  EXPECT_EQ(cut.front(), track.back());
  EXPECT_EQ(cut.back(), route.back());
  EXPECT_LT(track.back(), route.back());
}

TEST(Drawing, NamesAreEscapedForTheTerminalThenForXml) {
  // The length 12 is given so that the string holds exactly these bytes, embedded ones included,
  // instead of stopping at a terminator.
  const std::string name = std::string("a\x01<b>&\xFF\"'\xEF\xBF\xBE", 12);
  Route route = route_of(line(4, 1, 1), 2, name);
  // The same name is given to the second route point, so its title is checked too.
  route.points[1].name = name;
  const Drawn drawn = draw(file_of({route}), options_of(LongRoute::cut, 10), {},
                           "in\x1b[31m\xE2\x80\xAE<&.gdb");
  check_well_formed(drawn.svg);
  // Bytes outside printable ASCII become backslash escapes first, and only then are quotes, angle
  // brackets and ampersands escaped for XML.
  const std::string shown =
      "&quot;a\\x01&lt;b&gt;&amp;\\xFF\\&quot;&apos;\\xEF\\xBF\\xBE&quot;";
  EXPECT_NE(drawn.svg.find("<title>route point 2 " + shown + "</title>"),
            std::string::npos);
  EXPECT_NE(drawn.svg.find("route " + shown + ":"), std::string::npos);
  EXPECT_NE(drawn.svg.find(">in\\x1B[31m\\xE2\\x80\\xAE&lt;&amp;.gdb<"),
            std::string::npos);
  // Every byte below 0x20 except newline fails the test, so no control byte from a name or heading
  // may reach the document.
  for (char c : drawn.svg) {
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n')
        << static_cast<int>(c);
  }
}

// 2000000 link points that scatter over the plane: every one on a pixel of
// its own, the most a panel could be asked to draw.
std::vector<LinkPoint> scattered(uint32_t count) {
  std::vector<LinkPoint> links;
  links.reserve(count);
  uint64_t state = 1;
  for (uint32_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    links.push_back({static_cast<uint32_t>(state >> 32),
                     static_cast<uint32_t>(state >> 11)});
  }
  return links;
}

TEST(Drawing, AnyRouteFitsItsPanel) {
  // One route point per link point: huge has 2000000 route points and many_tracks has 200000.
  const Bytes huge = file_of({route_of(scattered(2000000), 1)});
  const Bytes many_tracks = file_of({route_of(scattered(200000), 1)});
  struct Case {
    const char* what;
    const Bytes& file;
    TrackOptions options;
    size_t panel_bytes;
  };
  const Case cases[] = {
      {"cut", huge, options_of(LongRoute::cut, 10000), size_t{1} << 20},
      {"split", huge, options_of(LongRoute::split, 10000), size_t{1} << 20},
      {"simplify", many_tracks, options_of(LongRoute::simplify, 10000),
       size_t{1} << 20},
      {"tracks of 2", many_tracks, options_of(LongRoute::split, 2),
       size_t{1} << 20},
      {"small panel", many_tracks, options_of(LongRoute::cut, 10000),
       size_t{64} << 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    draw::DrawLimits limits;
    limits.panel_bytes = c.panel_bytes;
    const Drawn drawn = draw(c.file, c.options, limits);
    // A panel larger than its limit is not drawn at all.
    EXPECT_EQ(drawn.not_drawn, 0u);
    // The document may exceed the panel limit by at most 8192 bytes and must use more than a
    // quarter of it, so the panel is neither dropped nor starved.
    EXPECT_LE(drawn.svg.size(), c.panel_bytes + 8192);
    EXPECT_GT(drawn.svg.size(), c.panel_bytes / 4);
    EXPECT_EQ(paths(drawn.svg, "route").size(), 1u);
    // The route points marked are spread along the whole route: the first,
    // and some of the last tenth.
    std::vector<uint64_t> marked;
    const std::string title = "<title>route point ";
    for (size_t at = drawn.svg.find(title); at != std::string::npos;
         at = drawn.svg.find(title, at + 1)) {
      // stoull reads the digits at the start of the 12 characters after the title prefix and stops
      // at the first non-digit.
      marked.push_back(std::stoull(drawn.svg.substr(at + title.size(), 12)));
    }
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.front(), 1u);
    // The file's address tells which of the two files this case uses.
    const uint64_t route_points = &c.file == &huge ? 2000000 : 200000;
    // For huge, route_points / 10 * 9 is 1800000, so at least one marked point must lie in the
    // last tenth.
    EXPECT_GT(*std::max_element(marked.begin(), marked.end()),
              route_points / 10 * 9);
    if (c.options.long_route == LongRoute::cut) {
      EXPECT_EQ(paths(drawn.svg, "cut").size(), 1u);
    }
    if (c.options.long_route == LongRoute::split) {
      // Split into tracks, the drawing must show six distinct stroke colours and a single join
      // path holding all the join dots.
      EXPECT_EQ(colours(drawn.svg, "track").size(), 6u);
      EXPECT_EQ(paths(drawn.svg, "join").size(), 1u);
    }
    if (c.options.long_route == LongRoute::simplify) {
      EXPECT_EQ(paths(drawn.svg, "removed").size(), 1u);
    }
    check_well_formed(drawn.svg);
  }
}

TEST(Drawing, AUTurnKeepsItsTipWhateverItsLength) {
  // Out to the right and back just above, each way a million link points
  // that wobble, with a spike between: its tip, a single position, is twice
  // as far out as the rest.
  std::vector<LinkPoint> links;
  // up wobbles between 0 and 6 while right runs from 0 to 999999.
  for (int32_t i = 0; i < 1000000; ++i) links.push_back(at(i % 7, i));
  // The tip, at right 2000000, is the largest x, so it alone sets the plot's right edge.
  links.push_back(at(10, 2000000));
  // The way back runs right down to 0, at up 20 to 24.
  for (int32_t i = 999999; i >= 0; --i) links.push_back(at(20 + i % 5, i));
  const Drawn drawn =
      draw(file_of({route_of(links)}), options_of(LongRoute::simplify, 1000));
  const std::vector<long> route = xs(paths(drawn.svg, "route").at(0));
  const std::vector<long> track = xs(paths(drawn.svg, "track").at(0));
  // The plot's right edge: 20 of margin, 8 of padding, 544 across.
  EXPECT_EQ(*std::max_element(route.begin(), route.end()), 572);
  EXPECT_EQ(*std::max_element(track.begin(), track.end()), 572);
  // Both ends are at right 0, which maps to the left edge: 28, that is, 20 of margin plus 8 of
  // padding.
  EXPECT_EQ(route.front(), 28);
  EXPECT_EQ(route.back(), 28);
}

TEST(Drawing, ThePictureHoldsAtMostItsPanelsAndBytes) {
  std::vector<Route> routes;
  // 205 routes of 5 links each, each route with a different right step.
  for (int i = 0; i < 205; ++i) routes.push_back(route_of(line(5, 1, i + 1)));
  const Bytes file = file_of(routes);
  {
    // With default options and limits, 200 panels are drawn and the remaining 5 routes are
    // reported as not drawn.
    const Drawn drawn = draw(file, {});
    EXPECT_EQ(drawn.not_drawn, 5u);
    EXPECT_EQ(count(drawn.svg, "class=\"panel\""), 200u);
    EXPECT_NE(drawn.svg.find("5 routes not drawn"), std::string::npos);
    check_well_formed(drawn.svg);
  }
  {
    draw::DrawLimits limits;
    // With 64 KiB in all, fewer panels fit, and each route must be either a panel or counted as
    // not drawn.
    limits.total_bytes = 64 << 10;
    const Drawn drawn = draw(file, {}, limits);
    EXPECT_LE(drawn.svg.size(), limits.total_bytes);
    EXPECT_GT(drawn.not_drawn, 0u);
    EXPECT_EQ(count(drawn.svg, "class=\"panel\"") + drawn.not_drawn, 205u);
  }
}

}  // namespace

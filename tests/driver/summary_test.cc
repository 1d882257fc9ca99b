// What a conversion tells a person: the summary of each file, a line for
// each route with -v, and a batch's lines in the order a person reads them.

#include "text/summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/gdb_builder.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::distinct_links;
using gdbtest::LinkPoint;
using gdbtest::RoutePoint;
using gdbtest::ScopedTempDir;

struct Printed {
  int status;
  std::string out;
  std::string err;
};

// Where the streams go: a pipe or file, standard error alone on a terminal,
// or both streams on one terminal.
enum class Streams { piped, error_on_terminal, one_terminal };

Printed run_in(const ScopedTempDir& dir, Streams streams,
               std::vector<std::string> arguments) {
  std::vector<std::string> args = {"rtetrk"};
  for (std::string& argument : arguments) {
    // A file name given as "@name" is in the folder.
    args.push_back(argument[0] == '@' ? dir / argument.substr(1) : argument);
  }
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Environment environment;
  environment.error_terminal = streams != Streams::piped;
  environment.terminal = environment.same_terminal =
      streams == Streams::one_terminal;
  std::ostringstream out, err;
  const int status =
      run(static_cast<int>(argv.size()), argv.data(), out, err, environment);
  return {status, out.str(), err.str()};
}

std::vector<LinkPoint> from(std::vector<LinkPoint> links, uint32_t repeat) {
  // The first link point repeats position (repeat, repeat).
  links.insert(links.begin(), LinkPoint{repeat, repeat});
  return links;
}

// Three routes: "Plain" of 4 positions, "Long" of 3 route points with 6, 6
// and 6 link points (the second's first repeating the first's last: 17
// positions), and a route of none.
Bytes three_routes() {
  const std::vector<RoutePoint> long_points = {
      {"Start", distinct_links(6)},
      {"Via \x1B", from(distinct_links(5, 100), 5)},
      {"End", distinct_links(6, 200)}};
  return Builder()
      .bytes(gdbtest::preamble('l'))
      .record('R',
              gdbtest::route_body('l', "Plain", {{"P", distinct_links(4, 50)}}))
      .record('W', {1, 2, 3})
      .record('R', gdbtest::route_body('l', "Long", long_points))
      .record('R', gdbtest::route_body('l', "None", {}))
      .record('V', {0})
      .build();
}

TEST(Summary, EachFileAndWithVerboseEachRouteSaysWhatBecameOfIt) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "in.gdb", three_routes());
  const std::string head = (dir / "in.gdb") + " -> " + (dir / "out.gdb") + ": ";
  const std::string plain =
      "route \"Plain\": 4 link points -> 1 track of 4 positions\n";
  const std::string none =
      "route \"None\": 0 link points -> 1 track of 0 "
      "positions\n";
  struct Case {
    std::vector<std::string> options;
    std::string long_line;  // "Long"'s line with -v
    std::string summary;
    std::string plain_line = "";  // "Plain"'s, where it is not `plain`
  };
  const std::vector<Case> cases = {
      {{},
       "route \"Long\": 18 link points -> 1 track of 17 positions\n",
       "3 routes -> 3 tracks of 21 positions\n"},
      {{"--max-points", "8"},
       "route \"Long\": 18 link points -> 1 track of 8 positions, cut: the "
       "track ends before the route does, without its last 9 link points "
       "(from route point 2 \"Via \\x1B\" on)\n",
       "3 routes -> 3 tracks of 12 positions; 1 route cut, 9 link points "
       "dropped\n"},
      {{"--max-points", "6"},
       "route \"Long\": 18 link points -> 1 track of 6 positions, cut: the "
       "track ends before the route does, without its last 12 link points "
       "(from route point 2 \"Via \\x1B\" on)\n",
       "3 routes -> 3 tracks of 10 positions; 1 route cut, 12 link points "
       "dropped\n"},
      {{"--max-points", "4", "--split"},
       "route \"Long\": 18 link points -> 6 tracks: \"Long\" of 4 positions, "
       "\"Long #2\" to \"Long #5\" of 4 each, \"Long #6\" of 2\n",
       "3 routes -> 8 tracks of 26 positions; 1 route split into 6 tracks\n"},
      {{"--max-points", "7", "--split", "--keep-routes"},
       "route \"Long\": 18 link points -> 3 tracks: \"Long\" of 7 positions, "
       "\"Long #2\" of 7, \"Long #3\" of 5; the route is kept before its "
       "tracks\n",
       "3 routes -> 5 tracks of 23 positions; 1 route split into 3 tracks; "
       "the routes kept before their tracks\n"},
      {{"--max-points", "5", "--simplify"},
       "route \"Long\": 18 link points -> 1 track of 5 positions, simplified "
       "from 17; every route point's start kept\n",
       "3 routes -> 3 tracks of 9 positions; 1 route simplified\n"},
      {{"--max-points", "3", "--simplify"},
       "route \"Long\": 18 link points -> 1 track of 3 positions, simplified "
       "from 17; 1 of the 3 positions where route points begin removed "
       "too\n",
       "3 routes -> 3 tracks of 6 positions; 2 routes simplified\n",
       "route \"Plain\": 4 link points -> 1 track of 3 positions, simplified "
       "from 4; every route point's start kept\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"@in", "@out"});
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const Printed piped = run_in(dir, Streams::piped, arguments);
    ASSERT_EQ(piped.status, text::EXIT_OK);
    // No summary where no person reads standard error.
    EXPECT_EQ(piped.err.find(head), std::string::npos) << piped.err;

    const Printed on_terminal =
        run_in(dir, Streams::error_on_terminal, arguments);
    EXPECT_EQ(on_terminal.out, piped.out);
    EXPECT_NE(on_terminal.err.find(head + c.summary), std::string::npos)
        << on_terminal.err;

    arguments.insert(arguments.begin(), "-v");
    const Printed verbose = run_in(dir, Streams::piped, arguments);
    // Standard output as without -v, and every route's line in its place of
    // the cut routes' lines.
    EXPECT_EQ(verbose.out, piped.out);
    // With --keep-routes, every route's line says so.
    const bool kept = c.summary.find("kept") != std::string::npos;
    auto also_kept = [kept](std::string line) {
      if (kept) {
        line.insert(line.size() - 1, "; the route is kept before its track");
      }
      return line;
    };
    EXPECT_EQ(verbose.err,
              also_kept(c.plain_line.empty() ? plain : c.plain_line) +
                  c.long_line + also_kept(none) + head + c.summary);

    // On one terminal, the routes' lines take the limit messages' place.
    const Printed one_terminal = run_in(dir, Streams::one_terminal, arguments);
    EXPECT_EQ(one_terminal.out, text::DONE_MESSAGE);
    EXPECT_EQ(one_terminal.err, verbose.err);

    arguments.insert(arguments.begin(), "-q");
    const Printed quiet = run_in(dir, Streams::one_terminal, arguments);
    EXPECT_EQ(quiet.out + quiet.err, "");
  }
}

// Names are cut as the listing cuts them, the tracks of a split route's
// cut name too.
TEST(Summary, LongNamesAreCutAsInTheListing) {
  const std::string name = "A route with a name longer than twenty";
  convert::RouteOutcome route;
  route.name = name;
  route.link_points = 24;
  route.tracks.tracks = 3;
  route.tracks.full_track = 10;
  route.tracks.last_track = 6;
  EXPECT_EQ(text::route_line(route),
            "route \"A route with a na\"...: 24 link points -> 3 tracks: \"A "
            "route with a na\"... of 10 positions, \"... #2\" of 10, \"... "
            "#3\" of 6\n");
  route.tracks = convert::TrackPlan{};
  route.tracks.last_track = 20;
  route.tracks.dropped = 4;
  route.cut_at = 12;
  const std::string wide = "\xE6\x9D\xB1\xE4\xBA\xAC\x1B";  // 東京, ESC
  route.cut_at_name = wide;
  route.cut_at_name_bytes = wide.size();
  EXPECT_EQ(text::route_line(route),
            "route \"A route with a na\"...: 24 link points -> 1 track of 20 "
            "positions, cut: the track ends before the route does, without "
            "its last 4 link points (from route point 12 \"\xE6\x9D\xB1\xE4"
            "\xBA\xAC\\x1B\" on)\n");
}

TEST(Summary, AFileWithoutRoutesSaysSo) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "in.gdb", Builder()
                                          .bytes(gdbtest::preamble('k'))
                                          .record('W', {1})
                                          .record('V', {0})
                                          .build());
  const Printed r = run_in(dir, Streams::error_on_terminal, {"@in", "@out"});
  EXPECT_EQ(r.err, (dir / "in.gdb") + " -> " + (dir / "out.gdb") +
                       ": 0 routes, every record copied\n");
}

TEST(Summary, AFileNamedTwiceInABatchIsConvertedOnce) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  gdbtest::write_file(dir / "other.gdb", gdbtest::example_file());
  // A hard link is the same file by its identity. On Windows, whose file
  // index some file systems do not keep unique, only another spelling of
  // the name is taken for the same file, and the link is converted.
  std::error_code error = std::make_error_code(std::errc::not_supported);
#ifndef _WIN32
  error.clear();
  fs::create_hard_link(dir.path() / "trip.gdb", dir.path() / "alias.gdb",
                       error);
#endif
  std::vector<std::string> arguments = {"--batch", "@trip", "@other",
                                        "@trip.gdb", "@nosuch"};
  if (!error) arguments.push_back("@alias");
  const Printed r = run_in(dir, Streams::piped, arguments);
  EXPECT_EQ(r.status, text::EXIT_FAILED);  // nosuch
  std::string expected =
      (dir / "trip.gdb") + " -> " + (dir / "trip-track.gdb") + "\n" +
      text::DONE_MESSAGE + (dir / "other.gdb") + " -> " +
      (dir / "other-track.gdb") + "\n" + text::DONE_MESSAGE +
      (dir / "trip.gdb") + ": named above, not converted again\n" +
      (dir / "nosuch.gdb") + ":\n" + text::CANT_OPEN_INPUT_MESSAGE;
  if (!error) {
    expected += (dir / "alias.gdb") + ": the same file as " +
                (dir / "trip.gdb") + " above, not converted again\n";
  }
  EXPECT_EQ(r.out, expected);
  EXPECT_FALSE(fs::exists(dir.path() / "trip-track-2.gdb"));
  // The batch's last line counts every name.
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1),
            error ? "4 files: 2 converted, 1 failed, 1 named again\n"
                  : "5 files: 2 converted, 1 failed, 2 named again\n");
}

}  // namespace
}  // namespace driver

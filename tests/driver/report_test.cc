// What the tool tells the user: diagnostics on standard error, quiet runs,
// names that can't be meant, and the listing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <new>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "convert/track_options.h"
#include "convert/track_plan.h"
#include "driver/file_report.h"
#include "driver/list_files.h"
#include "driver/platform/file_system.h"
#include "gdb/le.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "text/count.h"
#include "text/diagnostics.h"
#include "text/listing.h"
#include "text/messages.h"
#include "text/utf8.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::listing;
using gdbtest::run_tool;
using gdbtest::ScopedTempDir;

std::string reason(std::errc error) {
  return std::make_error_code(error).message();
}

// The system's reason for a name that names no file: on Windows the
// system's own error.
std::string no_such_file() {
#ifdef _WIN32
  return windows_error(ERROR_FILE_NOT_FOUND).message();
#else
  return reason(std::errc::no_such_file_or_directory);
#endif
}

// A file with a waypoint, a route of `links` distinct link points and the
// end record.
Bytes file_with_route(uint32_t links, const std::string& name = "Long") {
  return Builder()
      .bytes(gdbtest::preamble('k'))
      .record('W', {1, 2})
      .record('R', gdbtest::route_body('k', name,
                                       {{"P", gdbtest::distinct_links(links)}}))
      .record('V', {0})
      .build();
}

TEST(Report, DiagnosticsNameTheFileAndWhatWentWrong) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "folder.gdb");
  Bytes example = gdbtest::example_file('k');
  const size_t preamble =
      gdbtest::preamble('k', {"rtetrk", "example", "", "trip"}).size();
  Bytes wrong_version = example;
  wrong_version[11] = 'n';
  Bytes route_overrun = file_with_route(3);
  const size_t route_offset = gdbtest::preamble('k').size() + 7;
  const uint32_t route_length = gdb::decode_u32le(&route_overrun[route_offset]);
  route_overrun[route_offset] -= 1;  // the route's length, one byte short
  const std::string overrun_length = std::to_string(route_length - 1);
  struct Case {
    const char* what;
    Bytes input;  // none: the input is not written
    std::string input_name;
    std::string output_name;
    const char* message;
    std::string diagnostic;
  };
  const std::string in = dir / "in";
  const std::string out = dir / "out";
  const Case cases[] = {
      {"missing input",
       {},
       dir / "missing",
       out,
       text::CANT_OPEN_INPUT_MESSAGE,
       "rtetrk: " + (dir / "missing.gdb") + ": " + no_such_file() + "\n"},
      {"input is a folder",
       {},
       dir / "folder",
       out,
       text::CANT_OPEN_INPUT_MESSAGE,
       "rtetrk: " + (dir / "folder.gdb") + ": " +
           reason(std::errc::is_a_directory) + "\n"},
      {"output's folder missing", example, in, dir / "nowhere/out",
       text::CANT_OPEN_OUTPUT_MESSAGE,
       "rtetrk: " + (dir / "nowhere/out.gdb") + ": " + no_such_file() + "\n"},
      {"not the magic",
       {'M', 's', 'R', 'c', 'X', 0},
       in,
       out,
       text::NOT_GDB_MESSAGE,
       "rtetrk: " + (dir / "in.gdb") +
           ": not a GDB file: it does not begin with \"MsRcf\"\n"},
      {"unknown version", wrong_version, in, out, text::NOT_GDB_MESSAGE,
       "rtetrk: " + (dir / "in.gdb") +
           ": not a GDB file of a known version: version letter 'n' "
           "(supported: 'k', 'l', 'm')\n"},
      {"ends inside the preamble", Bytes(example.begin(), example.begin() + 14),
       in, out, text::NOT_GDB_MESSAGE,
       "rtetrk: " + (dir / "in.gdb") +
           ": not a GDB file: it ends inside its preamble at byte 14\n"},
      {"ends inside a record",
       Bytes(example.begin(), example.begin() + preamble + 10), in, out,
       text::TRUNCATED_MESSAGE,
       "rtetrk: " + (dir / "in.gdb") + ": record 1 at offset " +
           std::to_string(preamble) +
           " (type W, 29 bytes): the file ends inside this record, at byte " +
           std::to_string(preamble + 10) + "\n"},
      {"ends between records",
       Bytes(example.begin(), example.begin() + preamble + 34), in, out,
       text::TRUNCATED_MESSAGE,
       "rtetrk: " + (dir / "in.gdb") +
           ": the file ends after 1 record, before its end record ('V')\n"},
      {"route runs past its record", route_overrun, in, out,
       text::TRUNCATED_MESSAGE,
       "rtetrk: " + (dir / "in.gdb") + ": record 2 at offset " +
           std::to_string(route_offset) + " (type R, " + overrun_length +
           " bytes): the route's contents run past its length of " +
           overrun_length + " bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.input.empty()) gdbtest::write_file(dir / "in.gdb", c.input);
    gdbtest::RunResult r = run_tool({c.input_name, c.output_name});
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages, c.message);
    EXPECT_EQ(r.diagnostics, c.diagnostic);
    EXPECT_FALSE(fs::exists(dir.path() / "out.gdb"));
  }
}

// Every usage error points to the help on standard error; standard output
// has the problem line and the usage line alone, as scripts expect.
TEST(Report, EveryUsageErrorPointsToTheHelp) {
  ScopedTempDir dir;
  const std::string none = dir / "none";
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Case cases[] = {
      {{}, ""},
      {{"a", "b", "c"}, "Expected two file names, found 3\n"},
      {{"--split"}, "Expected two file names, found 0\n"},
      {{"--bogus", "a"}, "Unknown option '--bogus'\n"},
      {{"a", "--max-points"}, "Option '--max-points' needs a value\n"},
      {{"--max-points=1", "a", "b"},
       "Option '--max-points' takes a whole number from 2 to 1000000, not "
       "'1'\n"},
      {{"--list"}, "Option '--list' needs at least one file name\n"},
      {{"--out-dir", none, "a"}, "'" + none + "' is not a folder\n"},
      {{"a", "b/"}, "'b/' names a folder, not a file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    gdbtest::RunResult r = run_tool(c.arguments);
    EXPECT_EQ(r.status, text::EXIT_USAGE);
    EXPECT_EQ(r.messages, c.problem + text::USAGE_MESSAGE);
    EXPECT_EQ(r.diagnostics, text::TRY_HELP_MESSAGE);
  }
}

TEST(Report, NamesThatCannotBeMeantAreUsageErrors) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  fs::create_directory(dir.path() / "adir");
  const std::string trip = dir / "trip";
  const std::string folder = dir / "adir/";
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Case cases[] = {
      {{trip, ""}, "Expected a file name, found ''\n"},
      {{"", trip}, "Expected a file name, found ''\n"},
      {{"--list", trip, ""}, "Expected a file name, found ''\n"},
      {{"--list"}, "Option '--list' needs at least one file name\n"},
      {{trip, folder}, "'" + folder + "' names a folder, not a file\n"},
      {{trip, dir / "a\x07\xC2\x9B/"},
       "'" + (dir / "a\\x07\\xC2\\x9B/") + "' names a folder, not a file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    gdbtest::RunResult r = run_tool(c.arguments);
    EXPECT_EQ(r.status, text::EXIT_USAGE);
    EXPECT_EQ(r.messages, c.problem + text::USAGE_MESSAGE);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"trip.gdb", "adir"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "adir"));
  }
}

// An input with a '.' only in its folder part is used as it is, without
// ".gdb": where it can't be opened and the name with ".gdb" exists, a second
// line says so and names it, for a conversion, a batch and a listing.
TEST(Report, InputWithADotOnlyInItsFolderHintsAtTheNameWithGdb) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "my.maps");
  fs::create_directory(dir.path() / "my.maps/folder.gdb");
  gdbtest::write_file(dir / "my.maps/trip.gdb", gdbtest::example_file());
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const std::string out = dir / "out";
  auto hint = [](const std::string& name) {
    return "rtetrk: " + name +
           ": a name with a '.' anywhere, here in its folder, is used as it "
           "is; did you mean " +
           name + ".gdb?\n";
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string name;      // the input that can't be opened
    std::string messages;  // empty: CANT_OPEN_INPUT_MESSAGE alone
    bool hinted;
  };
  const std::string in_folder = dir / "my.maps/trip";
  const std::string dot_folder = dir / "./trip";
  const Case cases[] = {
      {{in_folder, out}, in_folder, "", true},
      {{dot_folder, out}, dot_folder, "", true},
      {{"--batch", in_folder},
       in_folder,
       in_folder + ":\n" + text::CANT_OPEN_INPUT_MESSAGE,
       true},
      {{"--list", in_folder},
       in_folder,
       in_folder + ": " + text::CANT_OPEN_INPUT_MESSAGE,
       true},
#ifdef _WIN32
      {{dir / ".\\trip", out}, dir / ".\\trip", "", true},
#endif
      // No file with ".gdb", or a folder of that name: nothing to hint at.
      {{dir / "my.maps/none", out}, dir / "my.maps/none", "", false},
      {{dir / "my.maps/folder", out}, dir / "my.maps/folder", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    gdbtest::RunResult r = run_tool(c.arguments);
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages,
              c.messages.empty() ? text::CANT_OPEN_INPUT_MESSAGE : c.messages);
    EXPECT_EQ(r.diagnostics, "rtetrk: " + c.name + ": " + no_such_file() +
                                 "\n" + (c.hinted ? hint(c.name) : ""));
  }
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"my.maps", "trip.gdb"}));
}

// An output with a '.' only in its folder part is written as named, without
// ".gdb", with a warning that says why, unless quiet.
TEST(Report, OutputWithADotOnlyInItsFolderIsWrittenAsNamedWithAWarning) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "my.maps");
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const std::string warning =
      ": written as named, without \".gdb\": a name with a '.' anywhere, "
      "here in its folder, is used as it is\n";
  for (const char* name : {"./out", "my.maps/out"}) {
    SCOPED_TRACE(name);
    const std::string out = dir / name;
    gdbtest::RunResult r = run_tool({dir / "trip", out});
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.messages, text::DONE_MESSAGE);
    EXPECT_EQ(r.diagnostics, "rtetrk: " + out + warning);
    EXPECT_EQ(gdbtest::read_file(out), gdbtest::example_file('m', true));
    r = run_tool({"-q", dir / "trip", out});
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.messages + r.diagnostics, "");
  }
  // A name that gets ".gdb", or has a '.' of its own, or a batch's output:
  // nothing to warn of.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{dir / "trip", dir / "out"},
                                             {dir / "trip", dir / "./o.gdb"},
                                             {dir / "./trip.gdb"}}) {
    gdbtest::RunResult r = run_tool(arguments);
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.diagnostics, "") << arguments.back();
  }
}

TEST(Report, CutRoutesAreNamedOnStandardErrorUnlessQuiet) {
  ScopedTempDir dir;
  const uint32_t over = convert::DEFAULT_TRACK_CAPACITY + 2;
  gdbtest::write_file(dir / "in.gdb", file_with_route(over, "Lo\"ng"));
  const std::string two_limits = std::string(text::ROUTE_POINT_LIMIT_MESSAGE) +
                                 text::ROUTE_POINT_LIMIT_MESSAGE;

  gdbtest::RunResult r = run_tool({dir / "in", dir / "out"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages, two_limits + text::DONE_MESSAGE);
  EXPECT_EQ(r.diagnostics, "rtetrk: " + (dir / "out.gdb") +
                               ": route \"Lo\\\"ng\" cut to 10000 positions: "
                               "the track ends before the route does, without "
                               "its last 2 link points; --split or --simplify "
                               "keep them\n");
  Bytes converted = *gdbtest::read_file(dir / "out.gdb");

  for (const char* quiet : {"-q", "--quiet"}) {
    fs::remove(dir.path() / "out.gdb");
    r = run_tool({quiet, dir / "in", dir / "out"});
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), converted);
  }
  // A failure is reported all the same.
  r = run_tool({"-q", dir / "missing", dir / "out"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.messages, text::CANT_OPEN_INPUT_MESSAGE);
  EXPECT_NE(r.diagnostics, "");
}

TEST(Report, PrintableKeepsUtf8AndEscapesTheRest) {
  // Bytes, as printable_name() shows them (a file name, an argument) and as
  // printable() does (a route's name): a line break, an ESC sequence or a
  // byte that is not UTF-8 can't split or garble a line, nor command a
  // terminal.
  struct Case {
    std::string bytes;
    std::string name;
    std::string quoted;  // empty: as `name`
  };
  const Case cases[] = {
      {"Trip 1", "Trip 1", ""},
      {"R\xC3\xBC"
       "ckweg",
       "R\xC3\xBC"
       "ckweg",
       ""},                                                          // ü
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", ""},                // été
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", ""},  // CJK
      {"\xE2\x82\xAC \xF0\x9F\x9A\xB2", "\xE2\x82\xAC \xF0\x9F\x9A\xB2", ""},
      {"\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF", ""},  // first after C1
      // Quotes and backslashes are a name's own: a Windows path reads as
      // typed.
      {"say \"hi\" \\o/", "say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/"},
      {"C:\\Trips\\\"Tour\".gdb", "C:\\Trips\\\"Tour\".gdb",
       "C:\\\\Trips\\\\\\\"Tour\\\".gdb"},
      // C0 controls and DEL.
      {"tab\there\x7F", "tab\\x09here\\x7F", ""},
      {"a\nb\r\x07\x08", "a\\x0Ab\\x0D\\x07\\x08", ""},
      {"a\nb\x1B[2J.gdb", "a\\x0Ab\\x1B[2J.gdb", ""},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07", ""},
      {std::string("a\0b", 3), "a\\x00b", ""},
      // C1 controls, valid UTF-8 but commands to a terminal: U+0085 (next
      // line), U+009B (CSI), and the first and last.
      {"\xC2\x85", "\\xC2\\x85", ""},
      {"\xC2\x9B"
       "31mred",
       "\\xC2\\x9B31mred", ""},
      {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F", ""},
      // Line and paragraph separators, which break the line, and the
      // bidirectional embeddings, overrides and isolates, which reorder
      // it: "\u202Egdb.exe" would read as "exe.bdg". Their neighbours
      // (U+2027, U+202F, U+2060) and the marks that only set a direction
      // (U+200E, U+200F) are shown.
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9", ""},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD", ""},
      {"trip\xE2\x80\xAEgdb.exe", "trip\\xE2\\x80\\xAEgdb.exe", ""},
      {"\xE2\x81\xA6"
       "a\xE2\x81\xA7"
       "b\xE2\x81\xA8"
       "c\xE2\x81\xA9",
       "\\xE2\\x81\\xA6"
       "a\\xE2\\x81\\xA7"
       "b\\xE2\\x81\\xA8"
       "c\\xE2\\x81\\xA9",
       ""},
      {"\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA0\xE2\x80\x8E\xE2\x80\x8F",
       "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA0\xE2\x80\x8E\xE2\x80\x8F", ""},
      // Not UTF-8.
      {"\xFC"
       "ber",
       "\\xFCber", ""},                          // Latin-1
      {"\xE9t\xE9.gdb", "\\xE9t\\xE9.gdb", ""},  // Latin-1
      {"\xC3", "\\xC3", ""},                     // cut sequence
      {"\x9B", "\\x9B", ""},                     // lone continuation byte
      {"\xC0\xAF", "\\xC0\\xAF", ""},            // overlong '/'
      {"\xC0\x9B", "\\xC0\\x9B", ""},            // overlong ESC
      {"\xE0\x80\x9B", "\\xE0\\x80\\x9B", ""},   // overlong ESC
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", ""},   // surrogate
      {"\xED\xBF\xBF", "\\xED\\xBF\\xBF", ""},   // surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", ""},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::printable_name(c.bytes), c.name);
    EXPECT_EQ(text::printable(c.bytes), c.quoted.empty() ? c.name : c.quoted);
  }
  EXPECT_EQ(text::diagnostic("a\nb", "gone"), "rtetrk: a\\x0Ab: gone\n");
  EXPECT_EQ(text::type_letter('R'), "R");
  EXPECT_EQ(text::type_letter('1'), "\\x31");
  EXPECT_EQ(text::type_letter(0xFF), "\\xFF");
}

TEST(Report, PlansAreDescribedInTheirFixedForms) {
  const std::pair<convert::TrackPlan, std::string> cases[] = {
      {{1, 0, 24, 0, 0}, "1 track of 24 positions"},
      {{1, 0, 1, 0, 0}, "1 track of 1 position"},
      {{1, 0, 0, 0, 0}, "1 track of 0 positions"},
      {{1, 0, 10000, 14990, 0},
       "1 track of 10000 positions, 14990 link points dropped"},
      {{1, 0, 2, 1, 0}, "1 track of 2 positions, 1 link point dropped"},
      {{3, 10000, 5002, 0, 0}, "3 tracks: 2 of 10000 positions, 1 of 5002"},
      {{2, 10000, 5, 0, 0}, "2 tracks: 1 of 10000 positions, 1 of 5"},
      {{2, 100, 100, 0, 0}, "2 tracks of 100 positions"},
      {{1000000, 2, 2, 0, 0}, "1000000 tracks of 2 positions"},
      {{1, 0, 10000, 0, 24990},
       "1 track of 10000 positions, simplified from 24990"},
  };
  for (const auto& [plan, text] : cases)
    EXPECT_EQ(text::describe_plan(plan), text);
}

// Whatever escapes the work on one file is reported for that file, the same
// way for a conversion and a listing.
TEST(Report, GuardedWorkReportsWhatEscapesIt) {
  struct Case {
    std::function<void()> fail;
    text::Outcome outcome;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, text::Outcome::out_of_memory,
       text::OUT_OF_MEMORY_MESSAGE, ""},
      {[] { std::string().reserve(std::string().max_size() + 1); },
       text::Outcome::out_of_memory, text::OUT_OF_MEMORY_MESSAGE, ""},
      {[] { throw std::runtime_error("broken"); },
       text::Outcome::unexpected_error,
       std::string(text::UNEXPECTED_ERROR_MESSAGE) + "broken\n", ""},
      {[] {}, text::Outcome::cant_open_input, text::CANT_OPEN_INPUT_MESSAGE,
       "rtetrk: trip.gdb: gone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    FileReport report = run_guarded("trip.gdb", [&] {
      c.fail();
      return FileReport{text::Outcome::cant_open_input,
                        "trip.gdb",
                        "gone",
                        {},
                        "",
                        "",
                        "",
                        "",
                        {}};
    });
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(report.what, "trip.gdb");
    std::ostringstream out, err;
    report_failure(report, out, err);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

// The name column is as wide for a name of UTF-8 characters as for one of
// ASCII letters: the columns after it stay aligned.
TEST(Report, ListingColumnsAlignByCharacters) {
  ScopedTempDir dir;
  for (const char* name : {"Tru", "Tr\xC3\xBC"}) {
    gdbtest::write_file(
        dir / (std::string(name[2] == 'u' ? "ascii" : "utf8") + ".gdb"),
        gdbtest::Builder()
            .bytes(gdbtest::preamble('k'))
            .record('R', gdbtest::route_body('k', name, {}))
            .record('V', {0})
            .build());
  }
  auto row = [&](const char* file) {
    gdbtest::RunResult r = run_tool({"--list", dir / file});
    size_t at = r.messages.find("\n     1 ") + 1;
    return r.messages.substr(at, r.messages.find('\n', at) - at);
  };
  const std::string ascii = row("ascii");
  const std::string utf8 = row("utf8");
  EXPECT_EQ(utf8.size(), ascii.size() + 1);  // one character, two bytes
  EXPECT_EQ(utf8.substr(utf8.size() - 30), ascii.substr(ascii.size() - 30));
}

// A name of wide characters (CJK) or with combining marks is padded by the
// columns that a terminal gives it: the columns after it stay aligned there.
TEST(Report, ListingColumnsAlignOnATerminal) {
  ScopedTempDir dir;
  const std::string names[] = {"Tru", "\xE6\x97\xA5\xE6\x9C\xAC",
                               "e\xCC\x81t\xC3\xA9"};
  std::vector<size_t> columns;
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::string file = dir / ("n" + std::to_string(i) + ".gdb");
    gdbtest::write_file(file,
                        gdbtest::Builder()
                            .bytes(gdbtest::preamble('k'))
                            .record('R', gdbtest::route_body('k', names[i], {}))
                            .record('V', {0})
                            .build());
    gdbtest::RunResult r = run_tool({"--list", file});
    size_t at = r.messages.find("\n     1 ");
    ASSERT_NE(at, std::string::npos) << r.messages;
    ++at;
    columns.push_back(text::display_columns(
        r.messages.substr(at, r.messages.find('\n', at) - at)));
  }
  EXPECT_EQ(columns[1], columns[0]);
  EXPECT_EQ(columns[2], columns[0]);
}

TEST(Report, LongRouteNamesAreCutAtAWholeCharacter) {
  // "é" is 2 bytes; the listing keeps 200 bytes of a name.
  const std::string e = "\xC3\xA9";
  struct Case {
    std::string kept;
    uint64_t whole;
    std::string shown;
  };
  const std::string a199(199, 'a');
  const Case cases[] = {
      {"Trip", 4, "\"Trip\""},
      {std::string(200, 'a'), 200, "\"" + std::string(200, 'a') + "\""},
      {std::string(200, 'a'), 1 << 28, "\"" + std::string(200, 'a') + "\"..."},
      // The last character would be cut in two: it goes whole.
      {a199 + e.substr(0, 1), 300, "\"" + a199 + "\"..."},
      {std::string(198, 'a') + e, 300,
       "\"" + std::string(198, 'a') + e + "\"..."},
      // Bytes that begin no sequence are kept, to be shown as \xNN.
      {a199 + "\xFE", 300, "\"" + a199 + "\\xFE\"..."},
  };
  for (const Case& c : cases) {
    convert::RouteSummary route;
    route.name = c.kept;
    route.name_bytes = c.whole;
    EXPECT_EQ(text::listed_name(route.name, route.name_bytes), c.shown);
  }
}

TEST(Report, ListShowsRecordsAndRoutesAndWritesNothing) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file('m'));
  Bytes tail = gdbtest::example_file('k');
  tail.insert(tail.end(), {1, 2, 3});
  gdbtest::write_file(dir / "tail.gdb", tail);
  Bytes cut = gdbtest::example_file('k');
  cut.resize(cut.size() - 60);
  gdbtest::write_file(dir / "cut.gdb", cut);
  const std::set<std::string> files = {"trip.gdb", "tail.gdb", "cut.gdb"};

  const std::string heading =
      "record     offset type     bytes  name                   positions  "
      "as tracks\n";
  gdbtest::RunResult r = run_tool({"--list", dir / "trip"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages,
            (dir / "trip.gdb") + ": GDB version m\n" + heading +
                "     1         41 W           29\n"
                "     2         75 R          357  \"Trip\"                "
                "         5  1 track\n"
                "     3        437 T           45  \"Earlier\"             "
                "         2\n"
                "     4        487 V            4\n"
                "4 records (1 R, 1 T, 1 V, 1 W)\n1 route (1 track of 5 "
                "positions when converted)\n1 track of 2 positions\n");
  EXPECT_EQ(r.diagnostics, "");

  r = run_tool({"--list", "--split", "--max-points", "3", dir / "tail"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_NE(r.messages.find("  5  2 tracks\n"), std::string::npos);
  EXPECT_NE(r.messages.find("1 route (2 tracks of 6 positions when converted)"),
            std::string::npos);
  EXPECT_NE(r.messages.find("\n3 bytes after the end record, never read or "
                            "converted\n"),
            std::string::npos);

  // A bad file: its rows up to the failure, its message and diagnostic;
  // the next file is listed all the same.
  r = run_tool({"--list", dir / "cut", dir / "trip"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  size_t failure = r.messages.find(text::TRUNCATED_MESSAGE);
  ASSERT_NE(failure, std::string::npos);
  EXPECT_NE(r.messages.rfind("     1         41 W", failure),
            std::string::npos);
  EXPECT_NE(r.messages.find((dir / "trip.gdb") + ": GDB version m", failure),
            std::string::npos);
  EXPECT_EQ(
      r.diagnostics.rfind("rtetrk: " + (dir / "cut.gdb") + ": record ", 0), 0u);

  // Quiet: a check of the files, answered by the exit status.
  r = run_tool({"--list", "-q", dir / "trip", dir / "tail"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages + r.diagnostics, "");
  r = run_tool({"--list", "--quiet", dir / "trip", dir / "cut"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  // A saved listing says which file failed.
  EXPECT_EQ(r.messages, (dir / "cut.gdb") + ": " + text::TRUNCATED_MESSAGE);
  r = run_tool({"--list", "-q", dir / "nosuch", dir / "trip"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.messages,
            (dir / "nosuch.gdb") + ": " + text::CANT_OPEN_INPUT_MESSAGE);
  EXPECT_NE(r.diagnostics, "");

  EXPECT_EQ(listing(dir.path()), files);
}

// The tracks that a listing's rows show, as "name" and positions, in order.
std::vector<std::pair<std::string, uint64_t>> listed_tracks(
    const std::string& listing) {
  static const std::regex row(R"row(^ *\d+ +\d+ T +\d+  "(.*)" +(\d+)$)row");
  std::vector<std::pair<std::string, uint64_t>> tracks;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, row)) {
      tracks.emplace_back(match[1], std::stoull(match[2]));
    }
  }
  return tracks;
}

// The totals of a listing: its last three lines.
std::string totals_of(const std::string& listing) {
  return listing.substr(listing.rfind(" records (") == std::string::npos
                            ? 0
                            : listing.rfind('\n', listing.rfind(" records (")) +
                                  1);
}

// A converted output, listed, shows the tracks that the conversion wrote,
// as the listing of its input said it would, and the routes it kept.
TEST(Report, ListingOfAnOutputShowsWhatTheConversionMade) {
  ScopedTempDir dir;
  const uint32_t links = 25;  // distinct positions, 10 to a track
  gdbtest::write_file(
      dir / "in.gdb",
      Builder()
          .bytes(gdbtest::preamble('m'))
          .record('W', {1, 2})
          .record('R',
                  gdbtest::route_body('m', "Long",
                                      {{"P", gdbtest::distinct_links(links)}}))
          .record('T', gdbtest::track_body('m', "Earlier", {{1, 2}, {3, 4}}))
          .record('V', {0})
          .build());
  using Tracks = std::vector<std::pair<std::string, uint64_t>>;
  const Tracks split = {{"Long", 10}, {"Long #2", 10}, {"Long #3", 7}};
  struct Case {
    std::vector<std::string> options;
    bool keep;         // the output holds the route
    Tracks made;       // the route's tracks
    std::string plan;  // as the input's listing describes it
    uint64_t dropped;  // link points
  };
  const Case cases[] = {
      {{},
       false,
       {{"Long", 10}},
       "1 track of 10 positions, 15 link points dropped",
       15},
      {{"--split"}, false, split, "3 tracks: 2 of 10 positions, 1 of 7", 0},
      {{"--simplify"},
       false,
       {{"Long", 10}},
       "1 track of 10 positions, simplified from 25",
       0},
      {{"--keep-routes"},
       true,
       {{"Long", 10}},
       "1 track of 10 positions, 15 link points dropped",
       15},
      {{"--split", "--keep-routes"},
       true,
       split,
       "3 tracks: 2 of 10 positions, 1 of 7",
       0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--max-points", "10"});
    SCOPED_TRACE(options.front());
    uint64_t positions = 0;
    for (const auto& track : c.made) positions += track.second;
    const std::string converted = "(" + text::count_of(c.made.size(), "track") +
                                  " of " + std::to_string(positions) +
                                  " positions when converted)";

    std::vector<std::string> list = {"--list", "-v"};
    list.insert(list.end(), options.begin(), options.end());
    list.push_back(dir / "in");
    gdbtest::RunResult input = run_tool(list);
    EXPECT_EQ(input.status, text::EXIT_OK);
    EXPECT_NE(input.messages.find("; as tracks: " + c.plan + "\n"),
              std::string::npos)
        << input.messages;
    EXPECT_EQ(totals_of(input.messages),
              "4 records (1 R, 1 T, 1 V, 1 W)\n1 route " + converted +
                  "\n1 track of 2 positions\n");

    std::vector<std::string> convert = options;
    convert.insert(convert.end(), {dir / "in", dir / "out"});
    gdbtest::RunResult run = run_tool(convert);
    EXPECT_EQ(run.status, text::EXIT_OK);
    size_t limits = 0;
    for (size_t at = 0; (at = run.messages.find(text::ROUTE_POINT_LIMIT_MESSAGE,
                                                at)) != std::string::npos;
         ++at) {
      ++limits;
    }
    EXPECT_EQ(limits, c.dropped);

    list.back() = dir / "out";
    gdbtest::RunResult output = run_tool(list);
    EXPECT_EQ(output.status, text::EXIT_OK);
    Tracks expected = c.made;
    expected.emplace_back("Earlier", 2);
    EXPECT_EQ(listed_tracks(output.messages), expected) << output.messages;
    const std::string tracks = text::count_of(expected.size(), "track") +
                               " of " + std::to_string(positions + 2) +
                               " positions\n";
    if (c.keep) {
      EXPECT_EQ(totals_of(output.messages),
                std::to_string(expected.size() + 3) + " records (1 R, " +
                    std::to_string(expected.size()) +
                    " T, 1 V, 1 W)\n1 route " + converted + "\n" + tracks);
    } else {
      EXPECT_EQ(totals_of(output.messages),
                std::to_string(expected.size() + 2) + " records (" +
                    std::to_string(expected.size()) +
                    " T, 1 V, 1 W)\n0 routes\n" + tracks);
    }
    fs::remove(dir.path() / "out.gdb");
  }
}

// A track of another layout is listed by its bytes alone, counted apart,
// and the file is whole.
TEST(Report, ListingShowsTheBytesOfATrackOfAnotherLayout) {
  ScopedTempDir dir;
  gdbtest::write_file(
      dir / "in.gdb",
      Builder()
          .bytes(gdbtest::preamble('k'))
          .record('T', Builder().cstring("Odd").fill(20, 7).build())
          .record('T', gdbtest::track_body('k', "Good", {{1, 2}}))
          .record('V', {0})
          .build());
  gdbtest::RunResult r = run_tool({"--list", "-v", dir / "in"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.diagnostics, "");
  EXPECT_NE(r.messages.find("\n     1         27 T           24\n     2 "),
            std::string::npos)
      << r.messages;
  EXPECT_EQ(r.messages.find("Odd"), std::string::npos);
  EXPECT_EQ(listed_tracks(r.messages),
            (std::vector<std::pair<std::string, uint64_t>>{{"Good", 1}}));
  EXPECT_EQ(totals_of(r.messages),
            "3 records (2 T, 1 V)\n0 routes\n2 tracks: 1 of 1 position, 1 of "
            "another layout\n");
}

// Names of up to 20 characters, of any kind: every row and heading of the
// listing fits 80 columns on a terminal; -v shows each name in full.
TEST(Report, ListingRowsFitEightyColumns) {
  ScopedTempDir dir;
  const std::string names[] = {
      "Twenty characters ok",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\x81\x93"
      "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\x81\x93"
      "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\x81\x93"
      "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\x81\x93"
      "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\x81\x93",  // 20 wide
      "ab\x1B[2J\"quoted\"\x07\xC2\x9B\\\\\\\\",           // 20 escaped
  };
  Builder file;
  file.bytes(gdbtest::preamble('l'));
  for (const std::string& name : names) {
    file.record('R', gdbtest::route_body('l', name,
                                         {{"P", gdbtest::distinct_links(30)}}));
    file.record('T', gdbtest::track_body('l', name, {{1, 2}, {3, 4}}));
  }
  file.record('V', {0});
  gdbtest::write_file(dir / "n.gdb", file.build());
  for (const char* option : {"--keep-routes", "--split", "--simplify"}) {
    SCOPED_TRACE(option);
    gdbtest::RunResult r =
        run_tool({"--list", option, "--max-points=20", dir / "n"});
    EXPECT_EQ(r.status, text::EXIT_OK);
    std::istringstream lines(r.messages);
    std::string line;
    size_t rows = 0;
    bool totals = false;
    while (std::getline(lines, line)) {
      // The totals too.
      totals = totals || line.find(" records (") != std::string::npos;
      EXPECT_LE(text::display_columns(line), 80u) << line;
      if (!totals) ++rows;
    }
    EXPECT_EQ(rows, 2 + 2 * std::size(names) + 1);

    r = run_tool({"--list", "-v", option, "--max-points=20", dir / "n"});
    for (const std::string& name : names) {
      EXPECT_NE(
          r.messages.find("\n        name \"" + text::printable(name) + "\"\n"),
          std::string::npos)
          << r.messages;
    }
  }
}

// A file name that holds control bytes is escaped on every line that names
// it, on standard output as on standard error.
TEST(Report, NamesWithControlBytesAreEscapedOnEveryLine) {
  ScopedTempDir dir;
#ifdef _WIN32
  // Windows allows no byte below 0x20 in a name; U+009B is a character.
  const std::string odd =
      "odd\xC2\x9B"
      "2J";
  const std::string shown = "odd\\xC2\\x9B2J";
#else
  const std::string odd =
      "odd\x1B[31m\n\xC2\x9B"
      "2J";
  const std::string shown = "odd\\x1B[31m\\x0A\\xC2\\x9B2J";
#endif
  gdbtest::write_file(dir / (odd + ".gdb"), gdbtest::example_file('m'));
  const std::string missing = dir / ("no" + odd + ".gdb");
  const std::string shown_missing = dir / ("no" + shown + ".gdb");
  const std::string no_such = no_such_file();

  gdbtest::RunResult r = run_tool({"--list", dir / (odd + ".gdb"), missing});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.messages.substr(0, r.messages.find('\n') + 1),
            (dir / (shown + ".gdb")) + ": GDB version m\n");
  EXPECT_NE(r.messages.find("\n\n" + shown_missing + ": " +
                            text::CANT_OPEN_INPUT_MESSAGE),
            std::string::npos);
  EXPECT_EQ(r.diagnostics, "rtetrk: " + shown_missing + ": " + no_such + "\n");

  r = run_tool({"--batch", dir / (odd + ".gdb"), missing});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.messages, (dir / (shown + ".gdb")) + " -> " +
                            (dir / (shown + "-track.gdb")) + "\n" +
                            text::DONE_MESSAGE + shown_missing + ":\n" +
                            text::CANT_OPEN_INPUT_MESSAGE);
  EXPECT_EQ(r.diagnostics, "rtetrk: " + shown_missing + ": " + no_such +
                               "\n2 files: 1 converted, 1 failed\n");
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{odd + ".gdb", odd + "-track.gdb"}));
}

}  // namespace
}  // namespace driver

/*
 * Runs the command-line converter end to end through run_tool and checks what it leaves behind.
 * Each check writes GDB bytes made with the gdbtest builders into a scoped temporary folder and
 * runs with file names given with or without ".gdb". It then compares the exit status, standard
 * output (messages), standard error (diagnostics) and the folder's listing. The failure checks
 * share expect_failure_leaves_output_alone, which requires that an existing output keep its bytes
 * and that no output appear. FailingReads stands in for the system file system so that read errors
 * can be caused at a chosen read.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "convert/track_options.h"
#include "driver/platform/file_system.h"
#include "support/access.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::distinct_links;
using gdbtest::listing;
using gdbtest::ScopedTempDir;

using Result = gdbtest::RunResult;
using gdbtest::run_tool;

// Content of a pre-existing output: a failed run must leave these three bytes in place, and a
// successful one replaces them with the converted file.
const Bytes OLD_OUTPUT = {'o', 'l', 'd'};

TEST(Run, ConvertsTheExampleInEachVersion) {
  // Each format version must convert to its own expected form, given by example_file(version,
  // true).
  for (char version : {'k', 'l', 'm'}) {
    SCOPED_TRACE(version);
    ScopedTempDir dir;
    gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file(version));
    Result r = run_tool({dir / "trip", dir / "out"});
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.messages, text::DONE_MESSAGE);
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
              gdbtest::example_file(version, true));
    // Only the two named files may remain, so the run leaves no temporary or partial file beside
    // its output.
    EXPECT_EQ(listing(dir.path()),
              (std::set<std::string>{"trip.gdb", "out.gdb"}));
  }
}

TEST(Run, ReplacesAnExistingOutputAndConvertsInPlace) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
  // The first run shows that an existing out.gdb is replaced, not refused.
  EXPECT_EQ(run_tool({dir / "trip", dir / "out"}).status, text::EXIT_OK);
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
            gdbtest::example_file('m', true));

  // "trip.gdb" and "trip" name the same file, so this converts the input in place. trip.gdb must
  // end as the converted example, with no third file in the folder.
  Result r = run_tool({dir / "trip.gdb", dir / "trip"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages, text::DONE_MESSAGE);
  EXPECT_EQ(gdbtest::read_file(dir / "trip.gdb"),
            gdbtest::example_file('m', true));
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"trip.gdb", "out.gdb"}));
}

TEST(Run, UsageErrorsHelpAndVersionTouchNoFile) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const std::string usage = text::USAGE_MESSAGE;
  const std::string trip = dir / "trip";
  const std::string out = dir / "out";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string messages;
  };
  // Each case is a usage error, help or version request that must be decided before any file is
  // opened. Problem lines quote the argument with control bytes written as escapes: a newline
  // shows as \x0A, ESC as \x1B, and the bytes C2 9B as \xC2\x9B. "--max-points=1..." shows that
  // the option's value may follow '='.
  const Case cases[] = {
      {{}, text::EXIT_USAGE, usage},
      {{"--out-dir", dir / "none", trip},
       text::EXIT_USAGE,
       "'" + (dir / "none") + "' is not a folder\n" + usage},
      // An argument quoted in a problem line is escaped as a name is.
      {{"--out-dir", dir / "no\nne", trip},
       text::EXIT_USAGE,
       "'" + (dir / "no\\x0Ane") + "' is not a folder\n" + usage},
      {{trip, out, out},
       text::EXIT_USAGE,
       "Expected two file names, found 3\n" + usage},
      {{trip, out, "--max-points", "1"},
       text::EXIT_USAGE,
       "Option '--max-points' takes a whole number from 2 to 1000000, not "
       "'1'\n" +
           usage},
      {{"--split", trip, "--simplify", out},
       text::EXIT_USAGE,
       "Options '--split' and '--simplify' exclude each other\n" + usage},
      {{trip, "--frobnicate", out},
       text::EXIT_USAGE,
       "Unknown option '--frobnicate'\n" + usage},
      {{trip, "--\x1B[31m", out},
       text::EXIT_USAGE,
       "Unknown option '--\\x1B[31m'\n" + usage},
      {{trip, out, "--max-points=1\xC2\x9B"},
       text::EXIT_USAGE,
       "Option '--max-points' takes a whole number from 2 to 1000000, not "
       "'1\\xC2\\x9B'\n" +
           usage},
      {{"--list", trip, "--draw"},
       text::EXIT_USAGE,
       "Options '--draw' and '--list' exclude each other\n" + usage},
      // The picture would take the output's name, whatever its case.
      {{"--draw", trip, dir / "out.SVG"},
       text::EXIT_USAGE,
       "Option '--draw' would write the picture over the output '" +
           (dir / "out.SVG") + "'\n" + usage},
      {{trip, out, "--help"}, text::EXIT_OK, usage + text::help_options()},
      {{"--version", trip, out},
       text::EXIT_OK,
       std::string("rtetrk ") + RTETRK_VERSION + "\n"},
  };
  // Every case runs in the same folder, and the listing must still hold only trip.gdb, whatever
  // the status.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages);
    Result r = run_tool(c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"trip.gdb"}));
  }
}

// A route through six positions, with a repeat and a flagged link point.
Bytes route_record(char version) {
  // The flagged (1, 0, 1) and the plain (1, 0) after it share a position. A default conversion
  // keeps that position once, giving the six positions expected without options.
  const std::vector<gdbtest::LinkPoint> first = {
      {0, 0}, {1, 0, 1}, {1, 0}, {2, 0}};
  const std::vector<gdbtest::LinkPoint> second = {{3, 0}, {3, 3}, {3, 6}};
  return Builder()
      .record('R', gdbtest::route_body(version, "Trip",
                                       {{"A", first}, {"B", second, 1}}))
      .build();
}

// A waypoint, `middle` (the route unless given), a track and the end record.
Bytes file_around(char version, const Bytes& middle) {
  // Used for both the input and the expected output, so the waypoint, the old track and the end
  // record around `middle` must be copied unchanged.
  return Builder()
      .bytes(gdbtest::preamble(version))
      .record('W', Builder().cstring("Home").fill(24).build())
      .bytes(middle)
      .record('T', gdbtest::track_body(version, "Old", {{7, 7}}))
      .record('V', Builder().u8(0).build())
      .build();
}

TEST(Run, OptionsShapeTheTracksOfALongRoute) {
  using gdbtest::TrackPoint;
  const std::string limit = text::ROUTE_POINT_LIMIT_MESSAGE;
  struct Case {
    std::vector<std::string> options;
    bool keep_route;
    // The tracks that follow the route, by name.
    std::vector<std::pair<std::string, std::vector<TrackPoint>>> tracks;
    std::string messages;
  };
  // With --split, each track after the first starts at the previous track's last position. For
  // --max-points 4, the six positions become 4 + 3, sharing (3, 0). For --max-points 3, they
  // become 3 + 3 + 2, sharing (2, 0) and (3, 3). Without --split, the limit cuts the track and the
  // limit message is expected twice.
  const Case cases[] = {
      {{},
       false,
       {{"Trip", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {3, 6}}}},
       ""},
      {{"--max-points", "4"},
       false,
       {{"Trip", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}}},
       limit + limit},
      {{"--max-points=4", "--split"},
       false,
       {{"Trip", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"Trip #2", {{3, 0}, {3, 3}, {3, 6}}}},
       ""},
      // (3, 0), where B begins, is a leg start, and the line through it
      // and the ends passes through every other position: the fourth is
      // the first of the earlier segment's positions, all as far off it.
      {{"--simplify", "--max-points", "4"},
       false,
       {{"Trip", {{0, 0}, {1, 0}, {3, 0}, {3, 6}}}},
       ""},
      {{"--keep-routes"},
       true,
       {{"Trip", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {3, 6}}}},
       ""},
      {{"--keep-routes", "--split", "--max-points", "3"},
       true,
       {{"Trip", {{0, 0}, {1, 0}, {2, 0}}},
        {"Trip #2", {{2, 0}, {3, 0}, {3, 3}}},
        {"Trip #3", {{3, 3}, {3, 6}}}},
       ""},
  };
  // Every option case is run on each of the three versions, with a fresh folder each time.
  for (char version : {'k', 'l', 'm'}) {
    for (const Case& c : cases) {
      // The trace names the version and the options, so a failure points to its exact combination.
      std::string shown(1, version);
      for (const std::string& option : c.options) shown += " " + option;
      SCOPED_TRACE(shown);
      ScopedTempDir dir;
      gdbtest::write_file(dir / "trip.gdb",
                          file_around(version, route_record(version)));
      // The options between the file names.
      std::vector<std::string> arguments = {dir / "trip"};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      arguments.push_back(dir / "out");
      Result r = run_tool(arguments);
      EXPECT_EQ(r.status, text::EXIT_OK);
      // Any expected limit messages come before the closing done message.
      EXPECT_EQ(r.messages, c.messages + text::DONE_MESSAGE);

      // The expected middle keeps the route only under --keep-routes and puts its tracks after it,
      // in order, where the route record stood.
      Builder middle;
      if (c.keep_route) middle.bytes(route_record(version));
      for (const auto& [name, points] : c.tracks) {
        middle.record('T', gdbtest::track_body(version, name, points));
      }
      EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
                file_around(version, middle.build()));
    }
  }
}

// Covers a missing input, an input that is a folder, an output in a missing folder and an output
// that is a folder. Each must fail without creating anything.
TEST(Run, FilesThatCannotBeOpenedAreReportedAndNothingIsCreated) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  fs::create_directory(dir.path() / "folder.gdb");
  struct Case {
    std::string input;
    std::string output;
    const char* message;
  };
  const Case cases[] = {
      {dir / "missing", dir / "out", text::CANT_OPEN_INPUT_MESSAGE},
      {dir / "folder", dir / "out", text::CANT_OPEN_INPUT_MESSAGE},
      {dir / "trip", dir / "nowhere/out", text::CANT_OPEN_OUTPUT_MESSAGE},
      {dir / "trip", dir / "folder", text::CANT_OPEN_OUTPUT_MESSAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + c.output);
    Result r = run_tool({c.input, c.output});
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages, c.message);
    EXPECT_EQ(listing(dir.path()),
              (std::set<std::string>{"trip.gdb", "folder.gdb"}));
    // folder.gdb stays empty, so no output was written into the folder named as the output.
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder.gdb"));
  }
}

// Runs on `input` twice, with no output file and with an existing one, and
// checks that the run fails with `message` and leaves the output as it was.
void expect_failure_leaves_output_alone(const Bytes& input,
                                        const char* message) {
  // Both without an output file and over an existing one, so that a failure neither creates the
  // output nor truncates it.
  for (bool existing : {false, true}) {
    ScopedTempDir dir;
    gdbtest::write_file(dir / "in.gdb", input);
    if (existing) gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
    Result r = run_tool({dir / "in", dir / "out"});
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages, message);
    // read_file yields nullopt when the file does not exist, so the first pass also proves no
    // out.gdb was made.
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
              existing ? std::optional<Bytes>(OLD_OUTPUT) : std::nullopt);
    // One or two files in all means no temporary file was left behind by the failed run.
    EXPECT_EQ(listing(dir.path()).size(), existing ? 2u : 1u);
  }
}

TEST(Run, InputThatIsNotAGdbFileFailsAndLeavesTheOutputAlone) {
  Bytes wrong_version = gdbtest::example_file('k');
  // Setting byte 11 to 'n', a letter outside the k, l and m versions used here, must be rejected
  // as not a GDB file.
  wrong_version[11] = 'n';
  Bytes wrong_magic = gdbtest::example_file('k');
  wrong_magic[4] = 'F';
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"wrong magic", wrong_magic},
      {"wrong version", wrong_version},
      {"no terminator", {'M', 's', 'R', 'c', 'f'}},
  };
  for (const auto& [name, input] : cases) {
    SCOPED_TRACE(name);
    expect_failure_leaves_output_alone(input, text::NOT_GDB_MESSAGE);
  }
}

TEST(Run, InputCutAtEveryOffsetFailsAndLeavesTheOutputAlone) {
  const Bytes whole = gdbtest::example_file('l');
  // The preamble is rebuilt with the example's fields only to learn its length. A cut inside it
  // reads as not a GDB file, and any later cut reads as truncated.
  const size_t preamble_size =
      gdbtest::preamble('l', {"rtetrk", "example", "", "trip"}).size();
  // Only strict prefixes are tried, from the empty file up to one byte short. The whole file
  // converts.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    expect_failure_leaves_output_alone(
        Bytes(whole.begin(), whole.begin() + cut),
        cut < preamble_size ? text::NOT_GDB_MESSAGE : text::TRUNCATED_MESSAGE);
  }
}

TEST(Run, NothingAfterTheEndRecordIsReadOrWritten) {
  ScopedTempDir dir;
  Bytes file = Builder()
                   .bytes(gdbtest::preamble('k'))
                   .record('W', {})  // empty body: the next byte is a header's
                   .record('V', {0x01, 0x02})
                   .build();
  gdbtest::write_file(dir / "only.gdb", file);
  Bytes with_tail = file;
  // Six bytes after the end record, laid out like a record header and type, must not be read as
  // another record. They are reported and not copied.
  with_tail.insert(with_tail.end(), {0x05, 0x00, 0x00, 0x00, 'R', 0x00});
  gdbtest::write_file(dir / "tail.gdb", with_tail);

  EXPECT_EQ(run_tool({dir / "only", dir / "out1"}).status, text::EXIT_OK);
  // With nothing to convert, the output is byte for byte the input.
  EXPECT_EQ(gdbtest::read_file(dir / "out1.gdb"), file);
  Result r = run_tool({dir / "tail", dir / "out2"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages, text::DONE_MESSAGE);
  // Said on standard error, unless quiet.
  EXPECT_EQ(r.diagnostics, "rtetrk: " + (dir / "tail.gdb") +
                               ": 6 bytes after the end record not copied\n");
  EXPECT_EQ(gdbtest::read_file(dir / "out2.gdb"), file);
  // With -q, neither the done message nor the diagnostic about the trailing bytes is printed.
  r = run_tool({"-q", dir / "tail", dir / "out2"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages + r.diagnostics, "");

  // In place, what follows the end record would be lost: the file is left
  // alone, whatever way it is named.
  for (const char* output : {"tail", "./tail.gdb"}) {
    SCOPED_TRACE(output);
    r = run_tool({dir / "tail", dir / output});
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages, text::DATA_AFTER_END_MESSAGE);
    EXPECT_EQ(r.diagnostics,
              "rtetrk: " + (dir / "tail.gdb") +
                  ": 6 bytes after the end record would be lost by a "
                  "conversion in place; it was left alone: convert it to "
                  "another name\n");
    // Both spellings of the output name reach the same file, which keeps its tail.
    EXPECT_EQ(gdbtest::read_file(dir / "tail.gdb"), with_tail);
  }
  // The refused in-place runs create no file of their own.
  EXPECT_EQ(
      listing(dir.path()),
      (std::set<std::string>{"only.gdb", "tail.gdb", "out1.gdb", "out2.gdb"}));
  // Nothing after it: converted in place as any file.
  EXPECT_EQ(run_tool({dir / "only", dir / "only"}).status, text::EXIT_OK);
}

// The system's calls, but every read of the input after the first
// `good_reads` fails with EIO.
class FailingReads : public SystemFileSystem {
 public:
  // `good_reads` is the number of reads allowed to succeed before every further read fails.
  explicit FailingReads(int good_reads) : good_reads_(good_reads) {}

  std::error_code read_input(Input& input, uint8_t* buffer, size_t size,
                             size_t& count) override {
    // count is zeroed before either return, so a failed read reports no bytes read.
    count = 0;
    // Post-decrement: with 3, the first three calls read and the fourth and later fail. With 0,
    // the very first read fails.
    if (good_reads_-- <= 0)
      return std::error_code(EIO, std::generic_category());
    // Each read is capped at 16 bytes, so the file takes many reads and a failure after three
    // lands past the start.
    return SystemFileSystem::read_input(input, buffer,
                                        std::min<size_t>(size, 16), count);
  }

 private:
  int good_reads_;
};

// A read that fails, at the start or inside a record, fails the conversion
// or the listing with the system's reason, and leaves the output alone.
TEST(Run, FailedReadIsReportedWithTheSystemsReason) {
  // The expected reason is taken from the same error code, so the text matches the platform's own
  // message for EIO.
  const std::string reason =
      std::error_code(EIO, std::generic_category()).message();
  for (int good_reads : {0, 3}) {
    SCOPED_TRACE(good_reads);
    ScopedTempDir dir;
    gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
    gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
    // A new FailingReads is made for each run, because the count of good reads is used up by the
    // run.
    FailingReads converted(good_reads);
    Result r = run_tool({dir / "trip", dir / "out"}, converted);
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages, text::CANT_READ_INPUT_MESSAGE);
    EXPECT_EQ(r.diagnostics, "rtetrk: " + (dir / "trip.gdb") +
                                 ": read error: " + reason + "\n");
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), OLD_OUTPUT);
    EXPECT_EQ(listing(dir.path()),
              (std::set<std::string>{"trip.gdb", "out.gdb"}));

    FailingReads listed(good_reads);
    // In a listing, the failure message is prefixed with the file's name.
    r = run_tool({"--list", "-q", dir / "trip"}, listed);
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages,
              (dir / "trip.gdb") + ": " + text::CANT_READ_INPUT_MESSAGE);
  }
}

TEST(Run, EndRecordOfLengthZeroEndsTheRunAtOnce) {
  Bytes file = Builder().bytes(gdbtest::preamble('m')).record('V', {}).build();
  ScopedTempDir dir;
  gdbtest::write_file(dir / "in.gdb", file);
  EXPECT_EQ(run_tool({dir / "in", dir / "out"}).status, text::EXIT_OK);
  // A zero-length end record is still copied, and the output equals the input.
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), file);
}

TEST(Run, LimitMessagesComeBeforeTheClosingOrFailureMessage) {
  // Two link points more than the default track capacity make the route exceed the limit, so limit
  // messages are printed.
  const uint32_t over = convert::DEFAULT_TRACK_CAPACITY + 2;
  Bytes route = gdbtest::route_body('k', "Long", {{"P", distinct_links(over)}});
  std::string two_limits = std::string(text::ROUTE_POINT_LIMIT_MESSAGE) +
                           text::ROUTE_POINT_LIMIT_MESSAGE;

  ScopedTempDir dir;
  gdbtest::write_file(dir / "in.gdb", Builder()
                                          .bytes(gdbtest::preamble('k'))
                                          .record('R', route)
                                          .record('V', {0})
                                          .build());
  Result r = run_tool({dir / "in", dir / "out"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages, two_limits + text::DONE_MESSAGE);

  // The same route with its last byte missing from the record.
  Bytes cut = Builder()
                  .bytes(gdbtest::preamble('k'))
                  .u32(static_cast<uint32_t>(route.size() - 1))
                  .u8('R')
                  .bytes(route)
                  .record('V', {0})
                  .build();
  gdbtest::write_file(dir / "cut.gdb", cut);
  r = run_tool({dir / "cut", dir / "out2"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  // The limit messages raised while reading the route still come before the truncation message,
  // and the failed run creates no out2.gdb.
  EXPECT_EQ(r.messages, two_limits + text::TRUNCATED_MESSAGE);
  EXPECT_FALSE(fs::exists(dir.path() / "out2.gdb"));
}

TEST(Run, OutputLinkThatLoopsIsRefused) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  if (!gdbtest::make_symlink("b.gdb", dir.path() / "a.gdb") ||
      !gdbtest::make_symlink("a.gdb", dir.path() / "b.gdb")) {
    GTEST_SKIP() << "no symbolic links on this system";
  }
  // The output name resolves through a loop of links that never reaches a file, so it cannot be
  // opened.
  Result r = run_tool({dir / "trip", dir / "a"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.messages, text::CANT_OPEN_OUTPUT_MESSAGE);
  // a.gdb must still be a link and not replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "a.gdb"));
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"trip.gdb", "a.gdb", "b.gdb"}));
}

TEST(Run, FilesWithoutPermissionCannotBeOpened) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  gdbtest::write_file(dir / "secret.gdb", gdbtest::example_file());
  gdbtest::write_file(dir / "locked.gdb", OLD_OUTPUT);
  // On Windows: the read-only attribute.
  fs::permissions(dir / "locked.gdb", fs::perms::owner_read);
  fs::create_directory(dir.path() / "closed");
  // ReadOnlyDirectory takes away the right to create files in "closed" for the scope of this
  // check.
  gdbtest::ReadOnlyDirectory closed(dir.path() / "closed");

  struct Case {
    const char* name;
    bool applies;  // false when this user may do it all the same
    std::string input;
    std::string output;
    const char* message;
  };
  std::vector<Case> cases = {
      {"read-only output", !gdbtest::can_write(dir / "locked.gdb"),
       dir / "trip", dir / "locked", text::CANT_OPEN_OUTPUT_MESSAGE},
      {"read-only directory", !gdbtest::can_create_in(closed.path()),
       dir / "trip", dir / "closed/out", text::CANT_OPEN_OUTPUT_MESSAGE},
  };
#ifndef _WIN32
  // Windows has no permission bit that takes reading away.
  fs::permissions(dir / "secret.gdb", fs::perms::none);
  cases.push_back({"unreadable input", !gdbtest::can_read(dir / "secret.gdb"),
                   dir / "secret", dir / "out", text::CANT_OPEN_INPUT_MESSAGE});
#endif
  int checked = 0;
  for (const Case& c : cases) {
    // A user such as an administrator may pass these permission checks, so a case that cannot fail
    // is reported and skipped rather than failed.
    if (!c.applies) {
      std::cout << "not checked, this user may do it all the same: " << c.name
                << "\n";
      continue;
    }
    SCOPED_TRACE(c.name);
    ++checked;
    Result r = run_tool({c.input, c.output});
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages, c.message);
  }
  // Whatever was checked, the locked output keeps its bytes, nothing is made in "closed", and no
  // stray file appears.
  EXPECT_EQ(gdbtest::read_file(dir / "locked.gdb"), OLD_OUTPUT);
  EXPECT_TRUE(fs::is_empty(closed.path()));
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"trip.gdb", "secret.gdb", "locked.gdb",
                                   "closed"}));
  // The skip comes last, so the checks on the folder above still run when no case applied.
  if (checked == 0) GTEST_SKIP() << "this user may read and write anything";
}

#ifdef _WIN32
TEST(Run, FilesHeldOpenElsewhereAreLeftAlone) {
  // Another program holds a file open: without sharing it can't be opened
  // at all; shared, the output is written but can't replace the held file.
  struct Case {
    const char* held;
    bool shared;
    const char* message;
  };
  const Case cases[] = {
      {"trip.gdb", false, text::CANT_OPEN_INPUT_MESSAGE},
      {"out.gdb", false, text::CANT_OPEN_OUTPUT_MESSAGE},
      {"out.gdb", true, text::CANT_WRITE_OUTPUT_MESSAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + (c.shared ? " shared" : " alone"));
    ScopedTempDir dir;
    gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
    gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
    {
      // The file is held open only inside this block, so it is released before out.gdb is read
      // back below.
      gdbtest::HeldOpen held(fs::u8path(dir / c.held), c.shared);
      Result r = run_tool({dir / "trip", dir / "out"});
      EXPECT_EQ(r.status, text::EXIT_FAILED);
      EXPECT_EQ(r.messages, c.message);
    }
    // In every case, out.gdb keeps its old bytes and no temporary file is left.
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), OLD_OUTPUT);
    EXPECT_EQ(listing(dir.path()),
              (std::set<std::string>{"trip.gdb", "out.gdb"}));
  }
}
#endif

TEST(Run, LongFileNamesAreUsedWhole) {
  ScopedTempDir dir;
  // A path of over 1000 characters, with names of 200.
  fs::path deep = dir.path();
  // Five folders of 200 letters each, 'a' to 'e', make the path exceed 1000 characters before the
  // file name is added.
  for (int i = 0; i < 5; ++i)
    deep /= std::string(200, static_cast<char>('a' + i));
  fs::create_directories(deep);
  std::string input = (deep / std::string(200, 'i')).string();
  std::string output = (deep / std::string(200, 'o')).string();
  gdbtest::write_file(input + ".gdb", gdbtest::example_file());
  // Both names lie under the deep folder and must be used whole to reach trip's input and write
  // the output beside it.
  EXPECT_EQ(run_tool({input, output}).status, text::EXIT_OK);
  EXPECT_EQ(gdbtest::read_file(output + ".gdb"),
            gdbtest::example_file('m', true));
}

}  // namespace
}  // namespace driver

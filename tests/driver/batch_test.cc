// rtetrk --batch and the one-name form: each input converted to a new file
// named for it, which never replaces anything.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/batch_names.h"
#include "driver/platform/console.h"
#include "driver/platform/file_names.h"
#include "driver/platform/file_system.h"
#include "driver/run.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::listing;
using gdbtest::run_tool;
using gdbtest::ScopedTempDir;
using Result = gdbtest::RunResult;

// TRACKS is the output expected, byte for byte, from each default conversion of TRIP.
const Bytes TRIP = gdbtest::example_file();
const Bytes TRACKS = gdbtest::example_file('m', true);
// Bytes the tool refuses as not GDB, also used to fill names that are already taken.
const Bytes NOT_GDB = {'n', 'o', 't', ' ', 'g', 'd', 'b'};

TEST(Batch, OutputNamesFollowTheStemRule) {
  struct Case {
    std::string input;
    std::string out_dir;
    uint32_t number;
    std::string output;
  };
  // The stem drops only the last extension, a name that is only an extension keeps it, dots in a
  // folder are left alone, numbers above 1 add -N, and out_dir replaces the input's folder.
  const Case cases[] = {
      {"trip.gdb", "", 1, "trip-track.gdb"},
      {"trip.2024.gdb", "", 1, "trip.2024-track.gdb"},
      {"my.maps/trip", "", 1, "my.maps/trip-track.gdb"},
      {".gdb", "", 1, ".gdb-track.gdb"},
      {"a/b/.hidden.gdb", "", 1, "a/b/.hidden-track.gdb"},
      {"trip.gdb", "", 2, "trip-track-2.gdb"},
      {"dir/trip.gdb", "", 13, "dir/trip-track-13.gdb"},
  // A folder's own separator is added where it has none.
#ifdef _WIN32
      {"dir/trip.gdb", "out", 1, "out\\trip-track.gdb"},
#else
      {"dir/trip.gdb", "out", 1, "out/trip-track.gdb"},
#endif
      {"dir/trip.gdb", "out/", 3, "out/trip-track-3.gdb"},
#ifdef _WIN32
      {"C:\\maps\\trip.gdb", "", 1, "C:\\maps\\trip-track.gdb"},
      {"my.maps\\trip", "", 1, "my.maps\\trip-track.gdb"},
      {"trip.gdb", "D:\\out", 1, "D:\\out\\trip-track.gdb"},
      // What C:*.gdb expands to: trip.gdb in drive C's current folder.
      {"C:trip.gdb", "", 1, "C:trip-track.gdb"},
      {"C:trip.gdb", "out", 2, "out\\trip-track-2.gdb"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch_output_name(c.input, c.out_dir, c.number), c.output)
        << c.input << " in '" << c.out_dir << "' #" << c.number;
  }
}

// The two-name form's messages for the same conversion, with the batch's
// line before them.
std::string two_name_messages(const ScopedTempDir& dir,
                              const std::vector<std::string>& options,
                              const std::string& input) {
  // Runs the same options with a fixed output name, then removes that output so the folder is back
  // as it was for the batch run that follows.
  std::vector<std::string> arguments = options;
  arguments.push_back(dir / input);
  arguments.push_back(dir / "two-name.gdb");
  Result r = run_tool(arguments);
  fs::remove(dir.path() / "two-name.gdb");
  return r.messages;
}

TEST(Batch, EachFileConvertsAsTheTwoNameFormWouldAndFailuresGoOn) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  gdbtest::write_file(dir / "bad.gdb", NOT_GDB);
  gdbtest::write_file(dir / "trip.2024.gdb", TRIP);
  gdbtest::write_file(dir / "trip-track.gdb", NOT_GDB);  // taken already
  const std::string trip = dir / "trip";
  const std::string bad = dir / "bad.gdb";
  const std::string year = dir / "trip.2024.gdb";
  const std::string done = text::DONE_MESSAGE;

  // trip has no extension and gets .gdb added. missing.gdb fails to open, and the batch still goes
  // on to year.
  Result r = run_tool({"--batch", trip, bad, dir / "missing", year});
  // One failed input makes the status of the whole batch EXIT_FAILED, even though other inputs
  // converted.
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  // trip-track.gdb is taken, so trip's output gets number 2. A failure prints the input's name and
  // the message, with no arrow line.
  EXPECT_EQ(r.messages, trip + ".gdb -> " + (dir / "trip-track-2.gdb") + "\n" +
                            done + bad + ":\n" + text::NOT_GDB_MESSAGE +
                            (dir / "missing.gdb") + ":\n" +
                            text::CANT_OPEN_INPUT_MESSAGE + year + " -> " +
                            (dir / "trip.2024-track.gdb") + "\n" + done);
  EXPECT_NE(r.diagnostics.find(bad), std::string::npos);
  // The name that was taken keeps its old bytes.
  EXPECT_EQ(gdbtest::read_file(dir / "trip-track.gdb"), NOT_GDB);
  EXPECT_EQ(gdbtest::read_file(dir / "trip-track-2.gdb"), TRACKS);
  EXPECT_EQ(gdbtest::read_file(dir / "trip.2024-track.gdb"), TRACKS);
  EXPECT_EQ(gdbtest::read_file(dir / "trip.gdb"), TRIP);
  // Nothing was left behind for the bad or the missing input.
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"trip.gdb", "bad.gdb", "trip.2024.gdb",
                                   "trip-track.gdb", "trip-track-2.gdb",
                                   "trip.2024-track.gdb"}));

  // A second run takes the next free names, and converts the first run's
  // outputs as it is told to.
  r = run_tool({"--batch", trip, dir / "trip-track-2.gdb"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  // An earlier output given as input gets -track added to its own stem: trip-track-2-track.gdb.
  EXPECT_EQ(r.messages, trip + ".gdb -> " + (dir / "trip-track-3.gdb") + "\n" +
                            done + (dir / "trip-track-2.gdb") + " -> " +
                            (dir / "trip-track-2-track.gdb") + "\n" + done);
  EXPECT_EQ(gdbtest::read_file(dir / "trip-track-3.gdb"), TRACKS);
}

TEST(Batch, OneNameAloneAndTwoNamesWithBatchAreInputsOnly) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a.gdb", TRIP);
  gdbtest::write_file(dir / "b.gdb", TRIP);
  // Options apply to every file, wherever they stand.
  Result one = run_tool({dir / "a", "--keep-routes"});
  EXPECT_EQ(one.status, text::EXIT_OK);
  EXPECT_EQ(one.messages, (dir / "a.gdb") + " -> " + (dir / "a-track.gdb") +
                              "\n" + text::DONE_MESSAGE);
  // -q silences every message when all inputs succeed.
  Result two = run_tool({"--batch", dir / "a", dir / "b", "-q"});
  EXPECT_EQ(two.status, text::EXIT_OK);
  EXPECT_EQ(two.messages, "");
  EXPECT_EQ(gdbtest::read_file(dir / "b.gdb"), TRIP);
  // a-track.gdb exists from the first run, so this run takes a-track-2.gdb.
  EXPECT_EQ(gdbtest::read_file(dir / "a-track-2.gdb"), TRACKS);
  EXPECT_EQ(gdbtest::read_file(dir / "b-track.gdb"), TRACKS);
  // The first run kept the routes, as the two-name form would have.
  EXPECT_EQ(run_tool({"--keep-routes", dir / "a", dir / "kept"}).status,
            text::EXIT_OK);
  EXPECT_EQ(gdbtest::read_file(dir / "a-track.gdb"),
            gdbtest::read_file(dir / "kept.gdb"));
  // Keeping routes changes the output, which shows that the option reached the one-name run.
  EXPECT_NE(gdbtest::read_file(dir / "a-track.gdb"), TRACKS);
}

TEST(Batch, LimitMessagesFollowTheLineThatNamesTheOutput) {
  ScopedTempDir dir;
  // The example's route has more positions than a track of two holds.
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  // For each set of options, the two-name form's messages are the expected tail, and the batch may
  // add only its arrow line in front.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{
           {"--max-points", "2"}, {"--max-points", "2", "--split"}, {}}) {
    const std::string expected = two_name_messages(dir, options, "trip.gdb");
    std::vector<std::string> arguments = options;
    arguments.push_back("--batch");
    arguments.push_back(dir / "trip.gdb");
    Result r = run_tool(arguments);
    const std::string line = (dir / "trip.gdb") + " -> ";
    // compare returns 0 only when the messages begin with the arrow line for this input.
    ASSERT_EQ(r.messages.compare(0, line.size(), line), 0) << r.messages;
    // Everything after the first newline must equal the two-name form's messages, limit messages
    // included.
    EXPECT_EQ(r.messages.substr(r.messages.find('\n') + 1), expected);
  }
}

TEST(Batch, OutDirHoldsTheOutputsAndMustBeAFolder) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  fs::create_directory(dir.path() / "out");
  Result r = run_tool({"--out-dir", dir / "out", dir / "trip"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(gdbtest::read_file(dir / "out/trip-track.gdb"), TRACKS);

  const std::string usage = text::USAGE_MESSAGE;
  struct Case {
    std::vector<std::string> arguments;
    std::string messages;
  };
  // Each case is refused with EXIT_USAGE: --out-dir must name an existing folder, needs --batch or
  // a lone name, cannot go with --list, and may not be empty.
  const Case cases[] = {
      {{"--batch", "--out-dir", dir / "none", dir / "trip"},
       "'" + (dir / "none") + "' is not a folder\n" + usage},
      {{"--out-dir=" + (dir / "trip.gdb"), "--batch", dir / "trip"},
       "'" + (dir / "trip.gdb") + "' is not a folder\n" + usage},
      {{"--out-dir", dir / "out", dir / "trip", dir / "x"},
       "Option '--out-dir' needs '--batch' or a single file name\n" + usage},
      {{"--list", "--out-dir", dir / "out", dir / "trip"},
       "Option '--out-dir' needs '--batch' or a single file name\n" + usage},
      {{"--batch", "--list", dir / "trip"},
       "Options '--batch' and '--list' exclude each other\n" + usage},
      {{"--batch"}, "Option '--batch' needs at least one file name\n" + usage},
      {{"--batch", dir / "trip", "--out-dir"},
       "Option '--out-dir' needs a value\n" + usage},
      {{"--batch", "--out-dir=", dir / "trip"},
       "Expected a folder name, found ''\n" + usage},
      {{"--out-dir", "", dir / "trip"},
       "Expected a folder name, found ''\n" + usage},
      {{dir / "trip", "a", "b"}, "Expected two file names, found 3\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages);
    Result refused = run_tool(c.arguments);
    EXPECT_EQ(refused.status, text::EXIT_USAGE);
    EXPECT_EQ(refused.messages, c.messages);
    // After every refusal, both folders hold exactly what the first, successful run left.
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"trip.gdb", "out"}));
    EXPECT_EQ(listing(dir.path() / "out"),
              (std::set<std::string>{"trip-track.gdb"}));
  }
}

// The system's calls, except that a name is taken by someone else just
// before the output would take it, the first `races` times; with `named`,
// the temporary is a named file, as where the system has no unnamed ones;
// with `failure`, naming the output fails with that error.
class RacedNames : public SystemFileSystem {
 public:
  // When named is false, the file system is told to use unnamed temporaries. A failure of 0 makes
  // an empty error_code, which race treats as no failure.
  RacedNames(int races, bool named, int failure = 0)
      : races_(races), failure_(failure, std::generic_category()) {
    unnamed_temporaries = !named;
  }

  // Both ways of giving the output its name pass through race first, so a race or a failure meets
  // whichever way the tool uses.
  std::error_code link(const Folder& folder, Temporary& temporary,
                       const fs::path& name) override {
    if (std::error_code error = race(folder, name)) return error;
    return SystemFileSystem::link(folder, temporary, name);
  }
  std::error_code rename_no_replace(const Folder& folder, const fs::path& from,
                                    const fs::path& to) override {
    if (std::error_code error = race(folder, to)) return error;
    return SystemFileSystem::rename_no_replace(folder, from, to);
  }

  // Each name the tool tried to give its output, in order, failed attempts included.
  std::vector<fs::path> tried;

 private:
  // Records the name, then either returns the set failure or, while races remain, writes NOT_GDB
  // under that name so the real call finds it taken.
  std::error_code race(const Folder& folder, const fs::path& name) {
    tried.push_back(name);
    if (failure_) return failure_;
    if (races_ > 0) {
      --races_;
      gdbtest::write_file((folder.path / name).u8string(), NOT_GDB);
    }
    return {};
  }

  int races_;
  const std::error_code failure_;
};

TEST(Batch, ANameTakenMeanwhileIsNeverReplaced) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    ScopedTempDir dir;
    gdbtest::write_file(dir / "trip.gdb", TRIP);
    gdbtest::write_file(dir / "trip-track.gdb", NOT_GDB);
    // Three races take the first three names tried, so the tool must move to the next number each
    // time naming without replacing fails.
    RacedNames calls(3, named);
    Result r = run_tool({dir / "trip"}, calls);
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.messages, (dir / "trip.gdb") + " -> " +
                              (dir / "trip-track-4.gdb") + "\n" +
                              text::DONE_MESSAGE);
    // Each name is tried only once, starting from the unnumbered name even though that file
    // already exists.
    EXPECT_EQ(calls.tried,
              (std::vector<fs::path>{"trip-track.gdb", "trip-track-2.gdb",
                                     "trip-track-3.gdb", "trip-track-4.gdb"}));
    for (const char* taken :
         {"trip-track.gdb", "trip-track-2.gdb", "trip-track-3.gdb"}) {
      EXPECT_EQ(gdbtest::read_file(dir / taken), NOT_GDB) << taken;
    }
    EXPECT_EQ(gdbtest::read_file(dir / "trip-track-4.gdb"), TRACKS);
    // Five entries: the input, three taken names and the output.
    EXPECT_EQ(listing(dir.path()).size(), 5u);  // no temporary left
  }
}

TEST(Batch, AnOutputThatCantBeNamedLeavesNothing) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    ScopedTempDir dir;
    gdbtest::write_file(dir / "trip.gdb", TRIP);
    gdbtest::write_file(dir / "copy.gdb", TRIP);
    // Every naming fails with EACCES, so each input reports that it cannot write its output.
    RacedNames calls(0, named, EACCES);
    Result r = run_tool({"--batch", dir / "trip", dir / "copy"}, calls);
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages,
              (dir / "trip.gdb") + ":\n" + text::CANT_WRITE_OUTPUT_MESSAGE +
                  (dir / "copy.gdb") + ":\n" + text::CANT_WRITE_OUTPUT_MESSAGE);
    // One attempt per input: this error does not send the tool on to other numbers.
    EXPECT_EQ(calls.tried.size(), 2u);
    // Only the inputs remain: no output and no temporary.
    EXPECT_EQ(listing(dir.path()),
              (std::set<std::string>{"trip.gdb", "copy.gdb"}));
  }
}

// Runs the tool in-process as main() would, with `explorer_start` in place
// of the console's own test, and `keyboard` as standard input.
Result run_started(bool explorer_start, const std::vector<std::string>& names,
                   std::istream& keyboard) {
  // argv[0] is the program's name, as main receives it; the pointers stay valid as long as names
  // does.
  std::vector<const char*> argv = {"rtetrk"};
  for (const std::string& name : names) argv.push_back(name.c_str());
  std::ostringstream out, err;
  // Environment stands in for the console's own Explorer test and for standard input, so both
  // kinds of start can run in-process.
  Environment environment;
  environment.explorer_start = explorer_start;
  environment.keyboard = &keyboard;
  const int status =
      run(static_cast<int>(argv.size()), argv.data(), out, err, environment);
  return {status, out.str(), err.str()};
}

TEST(Explorer, ADoubleClickExplainsAndWaitsForEnter) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  // A shortcut may hold options and still no file.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"--simplify"}}) {
    // The line after Enter lets the test check that the tool read only up to the first newline.
    std::istringstream keyboard("\nnot read");
    Result r = run_started(true, options, keyboard);
    EXPECT_EQ(r.status, text::EXIT_OK);
    // With no file, only the introduction and the Enter prompt are printed.
    EXPECT_EQ(r.messages, std::string(text::EXPLORER_INTRODUCTION) +
                              text::PRESS_ENTER_MESSAGE);
    // An introduction, not a usage error: no pointer to the help.
    EXPECT_EQ(r.diagnostics, "");
    std::string rest;
    std::getline(keyboard, rest);
    EXPECT_EQ(rest, "not read");  // one line, up to Enter
  }
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"trip.gdb"}));
}

TEST(Explorer, DroppedFilesAreAllInputsWithTheShortcutsOptions) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a.gdb", TRIP);
  gdbtest::write_file(dir / "b.gdb", TRIP);
  // A two-name run with the same options gives the reference that each dropped file's output must
  // match.
  ASSERT_EQ(run_tool({"--max-points", "2", "--simplify", dir / "a.gdb",
                      dir / "simplified.gdb"})
                .status,
            text::EXIT_OK);
  std::istringstream keyboard("\n");
  // Started from Explorer, two names are two inputs, each with its own -track output, not an input
  // and an output.
  Result r = run_started(
      true, {"--max-points", "2", "--simplify", dir / "a.gdb", dir / "b.gdb"},
      keyboard);
  EXPECT_EQ(r.status, text::EXIT_OK);
  const std::string done = text::DONE_MESSAGE;
  EXPECT_EQ(r.messages, (dir / "a.gdb") + " -> " + (dir / "a-track.gdb") +
                            "\n" + done + (dir / "b.gdb") + " -> " +
                            (dir / "b-track.gdb") + "\n" + done +
                            text::PRESS_ENTER_MESSAGE);
  EXPECT_EQ(gdbtest::read_file(dir / "b.gdb"), TRIP);
  for (const char* output : {"a-track.gdb", "b-track.gdb"}) {
    EXPECT_EQ(gdbtest::read_file(dir / output),
              gdbtest::read_file(dir / "simplified.gdb"))
        << output;
  }
  // A failure waits as well, to be read.
  std::istringstream enter("\n");
  Result refused = run_started(true, {"--bogus", dir / "a.gdb"}, enter);
  EXPECT_EQ(refused.status, text::EXIT_USAGE);
  EXPECT_EQ(refused.messages, std::string("Unknown option '--bogus'\n") +
                                  text::USAGE_MESSAGE +
                                  text::PRESS_ENTER_MESSAGE);
}

#ifdef _WIN32
// The tests' own standard streams are pipes or files: the console's test
// never sees a start from Explorer here.
TEST(Explorer, RedirectedStreamsAreNoStartFromExplorer) {
  EXPECT_FALSE(started_from_explorer());
}
#endif

TEST(Explorer, NoOtherStartEverWaits) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  const std::vector<std::string> cases[] = {
      {},
      {dir / "trip"},
      {dir / "trip", dir / "out"},
      {"--help"},
      {"--list", "-q", dir / "trip"},
      {"--bogus"},
  };
  // Without an Explorer start, no case prints the Enter prompt or reads the keyboard, so the typed
  // line is still there afterwards.
  for (const std::vector<std::string>& names : cases) {
    std::istringstream keyboard("typed\n");
    Result r = run_started(false, names, keyboard);
    EXPECT_EQ(r.messages.find(text::PRESS_ENTER_MESSAGE), std::string::npos)
        << r.messages;
    std::string line;
    std::getline(keyboard, line);
    EXPECT_EQ(line, "typed");
  }
  // Two names are still an input and an output.
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), TRACKS);
}

#ifdef _WIN32
TEST(Wildcards, PatternsMatchLongNamesWithoutRegardToCase) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
  };
  const Case cases[] = {
      {L"*.gdb", L"trip.gdb", true},
      {L"*.gdb", L"TRIP.GDB", true},
      {L"*.gdb", L"x.gdbx", false},
      {L"*.gdb", L".gdb", true},
      {L"t?ip*", L"Trip.gdb", true},
      {L"t?ip*", L"tip.gdb", false},
      {L"a*b*c", L"aXXbYYc", true},
      {L"a*b", L"abcb", true},
      {L"a*b", L"abc", false},
      {L"*", L"anything", true},
      {L"\u00e9*", L"\u00c9T\u00c9.gdb", true},
      {L"trip.gdb", L"trip.gdb", true},
      {L"?", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_pattern(c.pattern, c.name), c.matches)
        << fs::path(c.pattern).u8string() << " ~ "
        << fs::path(c.name).u8string();
  }
}

TEST(Wildcards, ExpandedOnceSortedAndBeforeTheFirstConversion) {
  ScopedTempDir dir;
  for (const char* name : {"b.gdb", "A.gdb", "c.GDB", "x.gdbx", "notes.txt"}) {
    gdbtest::write_file(dir / name, TRIP);
  }
  fs::create_directory(dir.path() / "folder.gdb");
  const std::string prefix = dir / "";
  // Matches are sorted without regard to case and listed once, even when two patterns match them.
  // x.gdbx, notes.txt and the folder are left out. A plain name passes through unchanged, and a
  // pattern with no match is kept and marked as unmatched.
  std::vector<InputName> inputs = expand_wildcards(
      {prefix + "*.gdb", prefix + "?.GDB", prefix + "plain", prefix + "zz*"});
  std::vector<std::string> names;
  for (const InputName& input : inputs) {
    names.push_back(input.name + (input.unmatched ? " (unmatched)" : ""));
  }
  EXPECT_EQ(names, (std::vector<std::string>{prefix + "A.gdb", prefix + "b.gdb",
                                             prefix + "c.GDB", prefix + "plain",
                                             prefix + "zz* (unmatched)"}));

  // zz*.gdb matches nothing, so it fails to open and makes the status EXIT_FAILED, while the three
  // matches still convert.
  Result r = run_tool({"--batch", "-q", prefix + "*.gdb", prefix + "zz*.gdb"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.messages, prefix + "zz*.gdb:\n" + text::CANT_OPEN_INPUT_MESSAGE);
  EXPECT_EQ(r.diagnostics, "rtetrk: " + prefix + "zz*.gdb: no file matches\n");
  // Three inputs, three outputs; none of the outputs converted again.
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"b.gdb", "A.gdb", "c.GDB", "x.gdbx",
                                   "notes.txt", "folder.gdb", "A-track.gdb",
                                   "b-track.gdb", "c-track.gdb"}));
  // The two-name form expands nothing.
  EXPECT_EQ(run_tool({prefix + "*.gdb", prefix + "out"}).messages,
            text::CANT_OPEN_INPUT_MESSAGE);
  // A listing expands them as well.
  Result listed = run_tool({"--list", "-q", prefix + "?-track.gdb"});
  EXPECT_EQ(listed.status, text::EXIT_OK);
  EXPECT_EQ(listed.messages, "");
}
#else
TEST(Wildcards, TheShellExpandsThemHere) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  // Here the tool takes the pattern as a literal name, so opening it fails.
  Result r = run_tool({"--list", "-q", dir / "*.gdb"});
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.messages, (dir / "*.gdb") + ": " + text::CANT_OPEN_INPUT_MESSAGE);
}
#endif

}  // namespace
}  // namespace driver

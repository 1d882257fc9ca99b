// The output calls of a run, in order: a replaced file is synced before its
// rename and its directory after; a new file is not synced at all; a failed
// call is a failed write that leaves the replaced file as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_file.h"
#include "convert/conversion.h"
#include "driver/platform/file_system.h"
#include "driver/platform/temporary_file.h"
#include "driver/run.h"
#include "io/threaded_sink.h"
#include "support/gdb_builder.h"
#include "support/memory_sink.h"
#include "support/process.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "support/tool_binary.h"
#include "text/messages.h"

#ifdef __linux__
#include "support/shell.h"
#endif

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::listing;
using gdbtest::ScopedTempDir;

// The system's calls that write the output and move it into place,
// watched: each is noted in order (a run of writes as one "write"), and the
// one named `failing` fails without being made. The others, which open,
// close and remove files, are made unwatched.
// What the failing call says.
const std::error_code FAILED(EIO, std::generic_category());

class WatchedCalls : public SystemFileSystem {
 public:
  explicit WatchedCalls(std::string failing = "")
      : failing_(std::move(failing)) {}

  std::error_code write(std::FILE* file, const uint8_t* data,
                        size_t size) override {
    if (!note("write")) return FAILED;
    return SystemFileSystem::write(file, data, size);
  }
  std::error_code flush(std::FILE* file) override {
    if (!note("flush")) return FAILED;
    return SystemFileSystem::flush(file);
  }
  std::error_code sync(std::FILE* file) override {
    if (!note("sync")) return FAILED;
    return SystemFileSystem::sync(file);
  }
  std::error_code link(const Folder& folder, Temporary& temporary,
                       const fs::path& name) override {
    if (!note("link")) return FAILED;
    return SystemFileSystem::link(folder, temporary, name);
  }
  std::error_code rename(const Folder& folder, const fs::path& from,
                         const fs::path& to, bool write_through) override {
    write_through_ = write_through;
    if (!note("rename")) return FAILED;
    return SystemFileSystem::rename(folder, from, to, write_through);
  }
  std::error_code sync_folder(const Folder& folder) override {
    synced_directory_ = folder.path;
    if (!note("sync directory")) return FAILED;
    return SystemFileSystem::sync_folder(folder);
  }

  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  bool write_through() const { return write_through_; }
  const fs::path& synced_directory() const { return synced_directory_; }

 private:
  // Notes a call; false if it is the one to fail.
  bool note(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (call != "write" || calls_.empty() || calls_.back() != "write") {
      calls_.push_back(call);
    }
    return call != failing_;
  }

  const std::string failing_;
  std::mutex mutex_;  // writes may come from the writing thread
  std::vector<std::string> calls_;
  bool write_through_ = false;
  fs::path synced_directory_;
};

using Result = gdbtest::RunResult;

// Runs the tool in-process with its output's calls watched.
Result run_tool(const std::string& input, const std::string& output,
                WatchedCalls& calls) {
  return gdbtest::run_tool({input, output}, calls);
}

const Bytes OLD_OUTPUT = {'o', 'l', 'd'};

// Whether the temporary in `dir` is an unnamed file, which is then given a
// name ("link") before its rename.
bool unnamed_temporary(const fs::path& dir) {
  Folder folder;
  Temporary temporary;
  FileSystem& files = FileSystem::system();
  if (files.open_folder(dir, folder)) return false;
  const bool unnamed =
      !files.create_temporary(folder, temporary) && temporary.name.empty();
  if (temporary.file) files.close(temporary.file);
  if (!temporary.name.empty()) files.remove(folder, temporary.name);
  files.close_folder(folder);
  return unnamed;
}

// The calls that put an output in place: synced, named, renamed, and its
// folder synced, when it replaces a file.
std::vector<std::string> placing_calls(const fs::path& dir, bool durable) {
  std::vector<std::string> calls = {"write", "flush"};
  if (durable) calls.push_back("sync");
  if (unnamed_temporary(dir)) calls.push_back("link");
  calls.push_back("rename");
  if (durable) calls.push_back("sync directory");
  return calls;
}

TEST(DurableOutput, ReplacedFileIsSyncedBeforeItsRenameAndItsDirectoryAfter) {
  struct Case {
    const char* name;
    const char* output;  // in the directory of the input, trip.gdb
    bool existing;       // out.gdb exists before the run
    bool durable;        // synced
  };
  const Case cases[] = {
      {"in place", "trip", false, true},
      {"replacing", "out", true, true},
      {"new name", "out", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
    if (c.existing) gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
    WatchedCalls calls;
    Result r = run_tool(dir / "trip", dir / c.output, calls);
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.messages, text::DONE_MESSAGE);
    EXPECT_EQ(calls.calls(), placing_calls(dir.path(), c.durable));
    const bool durable = c.durable;
    EXPECT_EQ(calls.write_through(), durable);
    if (durable) {
      EXPECT_TRUE(fs::equivalent(calls.synced_directory(), dir.path()));
    }
    EXPECT_EQ(gdbtest::read_file(dir / (std::string(c.output) + ".gdb")),
              gdbtest::example_file('m', true));
  }
}

// A large output is written on a thread of its own; all of it is written
// before the file is flushed and synced.
TEST(DurableOutput, LargeOutputIsWholeBeforeItIsSynced) {
  ScopedTempDir dir;
  gdbtest::MemorySink input;
  {
    io::ByteWriter out(input);
    bench::write_bench_file(out, bench::Profile::records, gdb::VERSION_L,
                            12 << 20);
    ASSERT_TRUE(out.flush());
  }
  gdbtest::write_file(dir / "big.gdb", input.bytes());
  gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
  // What the conversion gives in memory, written by the caller's thread.
  io::MemorySource source(input.bytes().data(), input.bytes().size());
  io::ByteReader reader(source);
  gdbtest::MemorySink expected;
  io::ByteWriter writer(expected);
  convert::TrackObserver none;
  ASSERT_TRUE(convert::convert_stream(reader, writer, {}, none).ok());

  WatchedCalls calls;
  Result r = run_tool(dir / "big", dir / "out", calls);
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(calls.calls(), placing_calls(dir.path(), true));
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), expected.bytes());
}

// Writes made on the writing thread take a while, as on a slow memory
// card; the output's temporary must not be closed or removed while one is
// being made.
class SlowThreadWrites : public SystemFileSystem {
 public:
  std::error_code write(std::FILE* file, const uint8_t* data,
                        size_t size) override {
    if (std::this_thread::get_id() == caller_) {
      return SystemFileSystem::write(file, data, size);
    }
    in_write_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    in_write_ = false;
    // Closed meanwhile, the stream can't be written: the fault is noted.
    if (closed_while_writing_) return FAILED;
    ++thread_writes_;
    return SystemFileSystem::write(file, data, size);
  }
  std::error_code close(std::FILE* file) override {
    if (in_write_) closed_while_writing_ = true;
    return SystemFileSystem::close(file);
  }
  std::error_code remove(const Folder& folder, const fs::path& name) override {
    if (in_write_) closed_while_writing_ = true;
    return SystemFileSystem::remove(folder, name);
  }

  bool closed_while_writing() const { return closed_while_writing_; }
  int thread_writes() const { return thread_writes_; }

 private:
  const std::thread::id caller_ = std::this_thread::get_id();
  std::atomic<bool> in_write_{false};
  std::atomic<bool> closed_while_writing_{false};
  std::atomic<int> thread_writes_{0};
};

// A conversion that fails while its output is written on a thread of its
// own: the thread has ended before the output is discarded, and nothing of
// it is left.
TEST(DurableOutput, FailedConversionEndsItsWritingThreadBeforeDiscarding) {
  ScopedTempDir dir;
  // Small waypoints, which fill the writer's buffer as they are copied, up
  // to well past the size where the thread starts; then a waypoint cut
  // short, where the conversion fails.
  gdbtest::Builder b;
  b.bytes(gdbtest::preamble('m'));
  const gdbtest::Bytes body(1000, 'w');
  while (b.build().size() < io::ThreadedSink::DEFAULT_START_BYTES + (1 << 20)) {
    b.record('W', body);
  }
  b.u32(1000).u8('W').fill(10);
  const gdbtest::Bytes& cut = b.build();
  gdbtest::write_file(dir / "cut.gdb", cut);
  gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);

  SlowThreadWrites files;
  Result r = gdbtest::run_tool({dir / "cut.gdb", dir / "out.gdb"}, files);
  EXPECT_EQ(r.status, text::EXIT_FAILED) << r.diagnostics;
  EXPECT_FALSE(files.closed_while_writing());
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), OLD_OUTPUT);
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"cut.gdb", "out.gdb"}));
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(files.thread_writes(), 0) << "the writing thread never wrote";
  }
}

TEST(DurableOutput, FailedCallIsAWriteFailureMadeOnce) {
  const char* const failing_calls[] = {"write", "flush",  "sync",
                                       "link",  "rename", "sync directory"};
  for (const char* failing : failing_calls) {
    ScopedTempDir probe;
    if (std::string(failing) == "link" && !unnamed_temporary(probe.path())) {
      continue;
    }
    // A failed sync of the folder comes after the new file took its place:
    // the conversion is done, with a warning that it may not survive a
    // crash of the system.
    const bool in_place_already = std::string(failing) == "sync directory";
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(failing) + (in_place ? ", in place" : ""));
      ScopedTempDir dir;
      const Bytes input = gdbtest::example_file();
      gdbtest::write_file(dir / "trip.gdb", input);
      gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
      const std::string output = in_place ? "trip.gdb" : "out.gdb";
      const Bytes old = in_place ? input : OLD_OUTPUT;
      WatchedCalls calls(failing);
      Result r = run_tool(dir / "trip", dir / output, calls);
      if (in_place_already) {
        EXPECT_EQ(r.status, text::EXIT_OK);
        EXPECT_EQ(r.messages, text::DONE_MESSAGE);
        EXPECT_NE(r.diagnostics.find("the new file is in place, but the "
                                     "folder could not be synced"),
                  std::string::npos)
            << r.diagnostics;
      } else {
        EXPECT_EQ(r.status, text::EXIT_FAILED);
        EXPECT_EQ(r.messages, text::CANT_WRITE_OUTPUT_MESSAGE);
      }
      // Nothing is tried again, and nothing follows the failed call.
      ASSERT_FALSE(calls.calls().empty());
      EXPECT_EQ(calls.calls().back(), failing);
      const std::vector<std::string> made = calls.calls();
      EXPECT_EQ(std::count(made.begin(), made.end(), failing), 1);
      // No temporary is left. Up to the rename the old file stays.
      EXPECT_EQ(listing(dir.path()),
                (std::set<std::string>{"trip.gdb", "out.gdb"}));
      EXPECT_EQ(gdbtest::read_file(dir / output),
                in_place_already ? gdbtest::example_file('m', true) : old);
    }
  }
}

#ifdef __linux__
// strace, if it is installed.
std::optional<fs::path> find_strace() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path ? path : "");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    if (directory.empty()) continue;
    fs::path candidate = fs::path(directory) / "strace";
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

using gdbtest::tool_binary;

// The syncs and renames that the tool makes, as strace shows them with the
// files of their descriptors, one call a line.
std::vector<std::string> traced_calls(const fs::path& strace,
                                      const ScopedTempDir& dir,
                                      const std::string& input,
                                      const std::string& output) {
  const fs::path trace = dir / "trace.txt";
  gdbtest::ProcessResult r = gdbtest::run_program(
      strace.string(),
      {"-f", "-y", "-o", trace.string(), "-e",
       "trace=openat,fsync,fdatasync,linkat,rename,renameat,renameat2",
       // A leak checker cannot work under a tracer: sanitized builds go
       // without it here.
       "-E", "ASAN_OPTIONS=detect_leaks=0", tool_binary(), input, output},
      dir.path());
  EXPECT_EQ(r.status, text::EXIT_OK) << r.output;
  std::vector<std::string> calls;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // "PID call(...) = result", the PID padded with spaces; exits and
    // signals are not calls.
    size_t call = line.find_first_not_of(' ', line.find(' '));
    if (call == std::string::npos || line.find('(') == std::string::npos ||
        line.compare(call, 3, "+++") == 0 ||
        line.compare(call, 3, "---") == 0) {
      continue;
    }
    // Of the opens, only the temporary's.
    if (line.compare(call, 6, "openat") == 0 &&
        line.find("O_TMPFILE") == std::string::npos) {
      continue;
    }
    calls.push_back(line.substr(call));
  }
  fs::remove(trace);
  return calls;
}

TEST(DurableOutput, SystemCallsOfAnInPlaceAndANewNameConversion) {
  std::optional<fs::path> strace = find_strace();
  if (!strace) GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const std::string where = fs::canonical(dir.path()).string();

  // In place: the temporary made unnamed, synced, given a name, renamed
  // onto the input, the folder synced. Where unnamed files can't be made,
  // the temporary is named from the start.
  const bool unnamed = unnamed_temporary(dir.path());
  std::vector<std::string> calls =
      traced_calls(*strace, dir, "trip.gdb", "trip.gdb");
  std::vector<std::string> expected = {"fsync(", "rename", "fsync("};
  if (unnamed) expected = {"openat(", "fsync(", "linkat(", "rename", "fsync("};
  ASSERT_EQ(calls.size(), expected.size()) << ::testing::PrintToString(calls);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].rfind(expected[i], 0), 0u) << calls[i];
    EXPECT_NE(calls[i].find(") = "), std::string::npos) << calls[i];
    EXPECT_EQ(calls[i].find(" = -1"), std::string::npos) << calls[i];
  }
  const std::vector<std::string>::const_iterator rename = calls.end() - 2;
  EXPECT_NE(rename->find("\".rtetrk-"), std::string::npos) << *rename;
  EXPECT_NE(rename->find("trip.gdb\") = 0"), std::string::npos) << *rename;
  EXPECT_NE(calls.back().find("<" + where + ">) = 0"), std::string::npos)
      << calls.back();
  if (unnamed) {
    EXPECT_NE(calls[0].find("<" + where + ">, \".\", "), std::string::npos)
        << calls[0];
    EXPECT_NE(calls[2].find("\".rtetrk-"), std::string::npos) << calls[2];
  } else {
    EXPECT_NE(calls[0].find("<" + where + "/.rtetrk-"), std::string::npos)
        << calls[0];
  }
  EXPECT_EQ(gdbtest::read_file(dir / "trip.gdb"),
            gdbtest::example_file('m', true));

  // A new name: named (if unnamed) and renamed, no sync.
  calls = traced_calls(*strace, dir, "trip.gdb", "new.gdb");
  ASSERT_EQ(calls.size(), unnamed ? 3u : 1u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls.back().rfind("rename", 0), 0u) << calls.back();
  EXPECT_NE(calls.back().find("new.gdb\") = 0"), std::string::npos)
      << calls.back();
}

// The system's own failure, injected by strace into the tool's second
// fsync, the folder's after the move: the file is converted, and a warning
// says that it may not survive a crash of the system.
TEST(DurableOutput, FolderThatFailsToSyncAfterTheMoveIsAWarning) {
  std::optional<fs::path> strace = find_strace();
  if (!strace) GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const gdbtest::ShellResult r = gdbtest::shell(
      dir, gdbtest::shell_quoted(strace->string()) +
               " -o /dev/null true 2>/dev/null || exit 77; " +
               gdbtest::shell_quoted(strace->string()) +
               " -f -o /dev/null -e trace=fsync -e "
               "inject=fsync:error=EIO:when=2 -E ASAN_OPTIONS=detect_leaks=0 "
               "\"$RTETRK\" trip.gdb trip.gdb 2>err.txt; status=$?; "
               "cat err.txt; exit $status");
  if (r.status == 77) GTEST_SKIP() << "strace can't trace here";
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.stdout_text,
            std::string(text::DONE_MESSAGE) +
                "rtetrk: trip.gdb: the new file is in place, but the folder "
                "could not be synced, so it may not survive a crash of the "
                "system: " +
                std::error_code(EIO, std::generic_category()).message() + "\n");
  EXPECT_EQ(gdbtest::read_file(dir / "trip.gdb"),
            gdbtest::example_file('m', true));
}

// Failures that the system makes in calls that come after the output's
// bytes are written, injected by strace (SCRIPT runs with "$STRACE" set
// and strace known to work); nothing when strace can't trace here.
std::optional<gdbtest::ShellResult> traced(const ScopedTempDir& dir,
                                           const std::string& script) {
  std::optional<fs::path> strace = find_strace();
  if (!strace) return std::nullopt;
  const gdbtest::ShellResult r = gdbtest::shell(
      dir, "STRACE=" + gdbtest::shell_quoted(strace->string()) +
               "; \"$STRACE\" -o /dev/null true 2>/dev/null || exit 77; " +
               script);
  if (r.status == 77) return std::nullopt;
  return r;
}

// A new name given by a link where the system can't rename without
// replacing: when the temporary's own name can't then be removed, the
// output fails whole, and neither name is left. The temporary is made
// named (its unnamed kind refused), renameat2 refused as by a file system
// that lacks it, and the first unlinkat fails.
TEST(DurableOutput, ANewNameWhoseTemporaryNameStaysFailsWhole) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const std::optional<gdbtest::ShellResult> r = traced(
      dir,
      "tmpfile=$(\"$STRACE\" -f -e trace=openat -E ASAN_OPTIONS=detect_leaks=0 "
      "\"$RTETRK\" --batch trip.gdb 2>&1 >/dev/null | grep openat | "
      "grep -n O_TMPFILE | cut -d: -f1); rm -f trip-track.gdb; "
      "[ -n \"$tmpfile\" ] || exit 77; "
      "\"$STRACE\" -f -o /dev/null -e trace=openat,renameat2,unlinkat "
      "-e inject=openat:error=EOPNOTSUPP:when=$tmpfile "
      "-e inject=renameat2:error=EINVAL -e inject=unlinkat:error=EIO:when=1 "
      "-E ASAN_OPTIONS=detect_leaks=0 \"$RTETRK\" --batch trip.gdb "
      "2>err.txt; status=$?; cat err.txt; exit $status");
  if (!r) GTEST_SKIP() << "strace can't trace here, or no unnamed files";
  EXPECT_EQ(r->status, text::EXIT_FAILED) << r->stdout_text;
  EXPECT_NE(r->stdout_text.find(
                std::error_code(EIO, std::generic_category()).message()),
            std::string::npos)
      << r->stdout_text;
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"trip.gdb", "err.txt"}));
}

// The list of the replacement's own attributes can't be read (the second
// flistxattr; the first reads the old file's): an attribute it inherited
// may stay, which a warning says; the conversion is done.
TEST(DurableOutput, AnUnreadableAttributeListIsAWarning) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  gdbtest::write_file(dir / "out.gdb", OLD_OUTPUT);
  const std::optional<gdbtest::ShellResult> r = traced(
      dir,
      "\"$STRACE\" -f -o /dev/null -e trace=flistxattr "
      "-e inject=flistxattr:error=EIO:when=2 -E ASAN_OPTIONS=detect_leaks=0 "
      "\"$RTETRK\" trip.gdb out.gdb 2>err.txt; status=$?; cat err.txt; "
      "exit $status");
  if (!r) GTEST_SKIP() << "strace can't trace here";
  EXPECT_EQ(r->status, text::EXIT_OK);
  EXPECT_EQ(r->stdout_text,
            std::string(text::DONE_MESSAGE) +
                "rtetrk: out.gdb: absence of other attributes of the replaced "
                "file not kept: " +
                std::error_code(EIO, std::generic_category()).message() + "\n");
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
            gdbtest::example_file('m', true));
}

// An unnamed temporary must be named before it can replace a file, and a
// process killed in between leaves that name behind: nothing else happens
// between the two calls.
TEST(DurableOutput, NamedTemporaryIsMovedOntoTheOutputAtOnce) {
  std::optional<fs::path> strace = find_strace();
  if (!strace) GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  if (!unnamed_temporary(dir.path())) GTEST_SKIP() << "no unnamed files here";
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const fs::path trace = dir / "trace.txt";
  const gdbtest::ProcessResult r = gdbtest::run_program(
      strace->string(),
      {"-f", "-o", trace.string(), "-E", "ASAN_OPTIONS=detect_leaks=0",
       tool_binary(), "trip.gdb", "trip.gdb"},
      dir.path());
  ASSERT_EQ(r.status, text::EXIT_OK) << r.output;
  // Every call of the process that names the temporary, and the one after.
  std::ifstream in(trace);
  std::string pid, linked, next;
  for (std::string line; std::getline(in, line);) {
    const std::string caller = line.substr(0, line.find(' '));
    if (!linked.empty() && caller == pid) {
      next = line;
      break;
    }
    if (line.find("linkat(") != std::string::npos &&
        line.find(".rtetrk-") != std::string::npos) {
      pid = caller;
      linked = line;
    }
  }
  ASSERT_FALSE(linked.empty());
  EXPECT_NE(next.find("rename"), std::string::npos) << next;
  EXPECT_NE(next.find("trip.gdb\") = 0"), std::string::npos) << next;
}
#endif

}  // namespace
}  // namespace driver

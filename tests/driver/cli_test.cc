// Runs the built tool as a separate process.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gdb_frames.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tool_binary.h"
#include "text/messages.h"
#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/shell.h"
#endif

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::ScopedTempDir;

struct Result {
  int status;
  std::string stdout_text;
};

// Messages end in CR LF on Windows, as every console program's there do.
// They are compared with "\n" endings.
std::string with_newlines(const std::string& text) {
#ifdef _WIN32
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      ADD_FAILURE() << "a line ends in LF alone: " << text;
    }
    out += text[i];
  }
  return out;
#else
  return text;
#endif
}

using gdbtest::tool_binary;

// Runs the tool in `dir` with `arguments`.
Result run_tool(const ScopedTempDir& dir,
                const std::vector<std::string>& arguments) {
  gdbtest::ProcessResult r =
      gdbtest::run_program(tool_binary(), arguments, dir.path());
  return {r.status, with_newlines(r.output)};
}

TEST(Cli, ConvertsTheShippedExample) {
  ScopedTempDir dir;
  Result r = run_tool(dir, {RTETRK_EXAMPLE, "out"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.stdout_text, text::DONE_MESSAGE);
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
            gdbtest::example_file('m', true));
}

// A standard stream that the tool is started without takes no file of the
// run: were a closed descriptor given to the output's temporary, the
// diagnostic of a cut route would be written into the output. Whichever
// are closed, the output is the conversion's alone, and the run succeeds.
TEST(Cli, StandardStreamsStartedClosedTakeNoFile) {
  ScopedTempDir dir;
  const std::string example = RTETRK_EXAMPLE;
  const gdbtest::ProcessResult open = gdbtest::run_program(
      tool_binary(), {"--max-points", "2", example, "open.gdb"}, dir.path());
  ASSERT_EQ(open.status, text::EXIT_OK);
  const std::optional<Bytes> expected = gdbtest::read_file(dir / "open.gdb");
  ASSERT_TRUE(expected);
  using gdbtest::CLOSED_ERROR;
  using gdbtest::CLOSED_INPUT;
  using gdbtest::CLOSED_OUTPUT;
  const unsigned cases[] = {CLOSED_INPUT | CLOSED_OUTPUT | CLOSED_ERROR,
                            CLOSED_INPUT, CLOSED_OUTPUT, CLOSED_ERROR};
  for (unsigned closed : cases) {
    SCOPED_TRACE(closed);
    const gdbtest::ProcessResult r = gdbtest::run_program(
        tool_binary(), {"--max-points", "2", example, "closed.gdb"}, dir.path(),
        closed);
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(gdbtest::read_file(dir / "closed.gdb"), expected);
    EXPECT_EQ(r.output, (closed & CLOSED_OUTPUT) ? "" : open.output);
    fs::remove(dir / "closed.gdb");
  }
}

TEST(Cli, ShippedExampleIsTheBuildersExample) {
  EXPECT_EQ(gdbtest::read_file(RTETRK_EXAMPLE), gdbtest::example_file());
}

// The benchmark's generator writes files of the size asked for that the
// tool converts.
TEST(Cli, GeneratedBenchmarkFilesConvert) {
  for (std::string profile : {"records", "routes"}) {
    SCOPED_TRACE(profile);
    ScopedTempDir dir;
    ASSERT_EQ(gdbtest::run_program(RTETRK_MAKE_BENCH_FILE,
                                   {profile, "l", "300K", "in.gdb"}, dir.path())
                  .status,
              text::EXIT_OK);
    Result r = run_tool(dir, {"in", "out"});
    EXPECT_EQ(r.status, text::EXIT_OK);
    // The routes file has a route over the point limit, whose messages
    // come first.
    const std::string done = text::DONE_MESSAGE;
    ASSERT_GE(r.stdout_text.size(), done.size());
    EXPECT_EQ(r.stdout_text.substr(r.stdout_text.size() - done.size()), done);
    EXPECT_EQ(std::filesystem::file_size(dir / "in.gdb"), 300u * 1024);
    std::optional<Bytes> output = gdbtest::read_file(dir / "out.gdb");
    ASSERT_TRUE(output);
    auto counts = gdbtest::record_counts(*output);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->count('R'), 0u);
  }
  ScopedTempDir dir;
  EXPECT_EQ(gdbtest::run_program(RTETRK_MAKE_BENCH_FILE,
                                 {"routes", "x", "1M", "f.gdb"}, dir.path())
                .status,
            2);
}

TEST(Cli, ExitStatusesAndMessagesReachTheCaller) {
  ScopedTempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string messages;
  };
  const Case cases[] = {
      {{}, text::EXIT_USAGE, text::USAGE_MESSAGE},
      {{"missing", "out"}, text::EXIT_FAILED, text::CANT_OPEN_INPUT_MESSAGE},
      {{"--help"},
       text::EXIT_OK,
       std::string(text::USAGE_MESSAGE) + text::help_options()},
      {{"--\x1B[31m"},
       text::EXIT_USAGE,
       std::string("Unknown option '--\\x1B[31m'\n") + text::USAGE_MESSAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
    Result r = run_tool(dir, c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.stdout_text, c.messages);
  }
}

TEST(Cli, FileNamesAreUsedAsGiven) {
  // Names outside ASCII (some beyond 16 bits) and with spaces, as a console
  // passes them; converted to a new file, onto an existing one and in place.
  struct Case {
    std::string input_argument;
    std::string output_argument;
    std::string input_file;
    std::string output_file;
    bool existing_output;
  };
  const Case cases[] = {
      {"Rückweg", "Rückweg-Track", "Rückweg.gdb", "Rückweg-Track.gdb", false},
      {"Путь", "Путь.gdb", "Путь.gdb", "Путь.gdb", false},
      {"Mein Weg", "Mein Weg", "Mein Weg.gdb", "Mein Weg.gdb", false},
      {"Tour 🚲.gdb", "Ziel ✓", "Tour 🚲.gdb", "Ziel ✓.gdb", true},
      {"Über/trip", "Über/trip", "Über/trip.gdb", "Über/trip.gdb", false},
  };
  const Bytes old_output = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input_argument + " -> " + c.output_argument);
    ScopedTempDir dir;
    const fs::path folder = fs::u8path(dir / c.input_file).parent_path();
    fs::create_directories(folder);
    gdbtest::write_file(dir / c.input_file, gdbtest::example_file());
    if (c.existing_output) gdbtest::write_file(dir / c.output_file, old_output);

    Result r = run_tool(dir, {c.input_argument, c.output_argument});
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.stdout_text, text::DONE_MESSAGE);
    EXPECT_EQ(gdbtest::read_file(dir / c.output_file),
              gdbtest::example_file('m', true));
    std::set<std::string> expected = {
        fs::u8path(c.input_file).filename().u8string(),
        fs::u8path(c.output_file).filename().u8string()};
    EXPECT_EQ(gdbtest::listing(folder), expected);
    if (c.input_file != c.output_file) {
      EXPECT_EQ(gdbtest::read_file(dir / c.input_file),
                gdbtest::example_file());
    }
  }
}

#ifdef _WIN32
// True once `done()` is, checked for at most thirty seconds: a console
// of its own can take Wine a while to start on a busy machine.
bool soon(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Cli, CtrlCLeavesNoTemporaryBehind) {
  // Ctrl-Break takes the same path, but Wine can't send it.
  ScopedTempDir dir;
  // The input is a named pipe that gives the magic and then nothing more,
  // so the tool waits for input with its temporary open. Without waiting,
  // ConnectNamedPipe tells at once whether the tool has opened it.
  const std::string pipe_name =
      "\\\\.\\pipe\\" + dir.path().filename().u8string();
  HANDLE pipe =
      CreateNamedPipeW(fs::u8path(pipe_name).c_str(), PIPE_ACCESS_OUTBOUND,
                       PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  {
    // Started outside `dir`: the console may outlast the tool a little, in
    // the tool's working directory, which can't be removed meanwhile.
    gdbtest::ConsoleProgram tool(tool_binary(), {pipe_name, dir / "out"},
                                 dir.path().parent_path());
    ASSERT_TRUE(soon([&] {
      return !ConnectNamedPipe(pipe, nullptr) &&
             GetLastError() == ERROR_PIPE_CONNECTED;
    }));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(pipe, "MsRcf", 6, &written, nullptr));
    ASSERT_TRUE(soon([&] { return !gdbtest::listing(dir.path()).empty(); }))
        << "no temporary was made";
    ASSERT_TRUE(tool.interrupt(RTETRK_PRESS_CTRL_C));
    std::optional<int> status = tool.wait(30000);
    ASSERT_TRUE(status) << "the tool did not stop";
    EXPECT_NE(*status, text::EXIT_OK);
  }
  CloseHandle(pipe);
  EXPECT_EQ(gdbtest::listing(dir.path()), std::set<std::string>{});
}

// What Explorer passes, what cmd passes, and "/?", as a user at Windows
// gives them.
TEST(Cli, WindowsStartsOfADroppedFileAPatternAndSlashQuestionMark) {
  ScopedTempDir dir;
  for (const char* name : {"a.gdb", "b.gdb", "c.gdb"}) {
    gdbtest::write_file(dir / name, gdbtest::example_file());
  }
  // A dropped file comes as its whole path.
  Result dropped = run_tool(dir, {dir / "a.gdb"});
  EXPECT_EQ(dropped.status, text::EXIT_OK);
  EXPECT_EQ(dropped.stdout_text, (dir / "a.gdb") + " -> " +
                                     (dir / "a-track.gdb") + "\n" +
                                     text::DONE_MESSAGE);
  fs::remove(dir.path() / "a-track.gdb");
  Result batch = run_tool(dir, {"--batch", "*.gdb"});
  EXPECT_EQ(batch.status, text::EXIT_OK);
  const std::string done = text::DONE_MESSAGE;
  EXPECT_EQ(batch.stdout_text, "a.gdb -> a-track.gdb\n" + done +
                                   "b.gdb -> b-track.gdb\n" + done +
                                   "c.gdb -> c-track.gdb\n" + done);
  EXPECT_EQ(gdbtest::listing(dir.path()).size(), 6u);
  // The two-name form expands nothing, and neither does the C runtime: the
  // pattern reaches the tool as it was given.
  Result two = run_tool(dir, {"*.gdb", "out"});
  EXPECT_EQ(two.status, text::EXIT_FAILED);
  EXPECT_EQ(two.stdout_text, text::CANT_OPEN_INPUT_MESSAGE);
  Result help = run_tool(dir, {"/?"});
  EXPECT_EQ(help.status, text::EXIT_OK);
  EXPECT_EQ(help.stdout_text, text::USAGE_MESSAGE + text::help_options());
}

// Started by a program, with redirected streams or a hidden console of its
// own, the tool never takes itself for started from Explorer: it never
// waits for Enter.
TEST(Cli, StartsByAProgramNeverWait) {
  ScopedTempDir dir;
  Result redirected = run_tool(dir, {});
  EXPECT_EQ(redirected.status, text::EXIT_USAGE);
  EXPECT_EQ(redirected.stdout_text, text::USAGE_MESSAGE);
  // Were it waiting, it would wait on its console for good.
  gdbtest::ConsoleProgram hidden(tool_binary(), {}, dir.path().parent_path());
  std::optional<int> status = hidden.wait(20000);
  ASSERT_TRUE(status) << "the tool waited";
  EXPECT_EQ(*status, text::EXIT_USAGE);
}

// Started by a console program, cmd, or its `start` that gives the tool a
// console of its own, or with redirected streams, the tool takes two names
// for an input and an output, as scripts rely on: it is no drop, whose two
// inputs would become a-track.gdb and b-track.gdb, and it does not wait for
// Enter.
TEST(Cli, TwoNamesFromAConsoleProgramAreAnInputAndAnOutput) {
  const std::string tool =
      fs::u8path(tool_binary()).make_preferred().u8string();
  for (const char* start : {"cmd /c", "start", "redirected"}) {
    SCOPED_TRACE(start);
    ScopedTempDir dir;
    const std::string a = fs::u8path(dir / "a.gdb").make_preferred().u8string();
    const std::string b = fs::u8path(dir / "b.gdb").make_preferred().u8string();
    gdbtest::write_file(a, gdbtest::example_file());
    gdbtest::write_file(b, {'o', 'l', 'd'});
    const std::string names = "\"" + a + "\" \"" + b + "\"";
    if (std::string(start) == "redirected") {
      Result r = run_tool(dir, {a, b});
      EXPECT_EQ(r.status, text::EXIT_OK);
      EXPECT_EQ(r.stdout_text, text::DONE_MESSAGE);
    } else {
      // cmd strips the outer quotes of what follows /c. Started outside
      // `dir`, whose files a console may hold a little longer. Its status
      // is not compared: where Wine has no display, a new console can't be
      // written, and a run whose messages were lost ends with status 1.
      const std::string command_line =
          std::string(start) == "start"
              ? "cmd /c start \"\" /wait \"" + tool + "\" " + names
              : "cmd /c \"\"" + tool + "\" " + names + "\"";
      gdbtest::ConsoleProgram cmd(command_line, dir.path().parent_path());
      ASSERT_TRUE(cmd.wait(60000)) << "the tool waited";
    }
    EXPECT_EQ(gdbtest::read_file(b), gdbtest::example_file('m', true));
    EXPECT_EQ(gdbtest::read_file(a), gdbtest::example_file());
    EXPECT_EQ(gdbtest::listing(dir.path()),
              (std::set<std::string>{"a.gdb", "b.gdb"}));
  }
}

// A pipe closed by its reader (`rtetrk --list big | more`, quit early) ends
// the run with status 1 and not a word of it: the system's closed pipe is
// recognised behind the C runtime's EINVAL, whether the reader went before
// the write or during it, closing the pipe or disconnecting it (as Wine
// tells a closed pipe of its host). A conversion still writes its whole
// output.
TEST(Cli, PipeClosedByItsReaderFailsTheRunSilently) {
  // Every position past the limit prints a message.
  std::vector<gdbtest::LinkPoint> links = gdbtest::distinct_links(200000);
  ScopedTempDir dir;
  gdbtest::write_file(
      dir / "in.gdb",
      Builder()
          .bytes(gdbtest::preamble('k'))
          .record('R', gdbtest::route_body('k', "Long", {{"P", links}}))
          .record('V', {0})
          .build());
  using gdbtest::PipeEnd;
  struct Case {
    std::vector<std::string> arguments;
    // Bytes read before the reader goes: none, or some while the tool is
    // writing more.
    size_t read;
    PipeEnd end;
    const char* errors;
  };
  const Case cases[] = {
      {{"--help"}, 0, PipeEnd::closed, ""},
      {{"--help"}, 0, PipeEnd::disconnected, ""},
      {{"--list", "in"}, 0, PipeEnd::closed, ""},
      {{"in", "out"},
       1,
       PipeEnd::closed,
       "rtetrk: out.gdb: route \"Long\" cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] +
                 (c.end == PipeEnd::closed ? " closed" : " disconnected"));
    gdbtest::ClosedPipeResult r = gdbtest::run_with_closed_pipe(
        tool_binary(), c.arguments, dir.path(), c.read, c.end, 60000);
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    // Standard error has the cut route's line alone, if any.
    EXPECT_EQ(r.errors.rfind(c.errors, 0), 0u) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'),
              *c.errors ? 1 : 0)
        << r.errors;
  }
  std::optional<Bytes> output = gdbtest::read_file(dir / "out.gdb");
  ASSERT_TRUE(output);
  // Preamble, track header and name, N, 10000 positions, trailer, end record.
  EXPECT_EQ(output->size(),
            gdbtest::preamble('k').size() + 5 + 5 + 5 + 4 + 12 * 10000 + 1 + 6);
}
#else
// The cases below need a POSIX shell: resource limits, named pipes, signals
// and pipes that close early.

// Runs `command` with bash in `dir`, where the tool is "$RTETRK".
Result run_shell(const ScopedTempDir& dir, const std::string& command) {
  gdbtest::ShellResult r = gdbtest::shell(dir, command);
  return {r.status, r.stdout_text};
}

TEST(Cli, SpecialInputsGiveTheirMessageAndNeverHang) {
  enum class Kind { file, unreadable, directory, dev_null, fifo };
  const Bytes preamble = gdbtest::preamble('k');
  Bytes part_of_record = preamble;
  part_of_record.insert(part_of_record.end(), {0x10, 0x00, 0x00, 0x00, 'W', 1});
  struct Case {
    const char* name;
    Kind kind;
    Bytes bytes;  // the file's, or what the FIFO gives before it closes
    const char* message;
  };
  const Case cases[] = {
      {"directory", Kind::directory, {}, text::CANT_OPEN_INPUT_MESSAGE},
      {"empty file", Kind::file, {}, text::NOT_GDB_MESSAGE},
      {"unreadable file", Kind::unreadable, preamble,
       text::CANT_OPEN_INPUT_MESSAGE},
      {"/dev/null", Kind::dev_null, {}, text::NOT_GDB_MESSAGE},
      {"FIFO closed at once", Kind::fifo, {}, text::NOT_GDB_MESSAGE},
      {"FIFO closed in the magic",
       Kind::fifo,
       {'M', 's', 'R'},
       text::NOT_GDB_MESSAGE},
      {"FIFO closed in a record", Kind::fifo, part_of_record,
       text::TRUNCATED_MESSAGE},
      {"FIFO with a whole file", Kind::fifo, gdbtest::example_file('k'),
       text::DONE_MESSAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root may read any file.
    if (c.kind == Kind::unreadable && geteuid() == 0) continue;
    ScopedTempDir dir;
    std::string in = dir / "in.gdb";
    // The tool and the FIFO's writer are killed if they hang.
    std::string command = "timeout -s KILL 20 \"$RTETRK\" in out";
    switch (c.kind) {
      case Kind::file:
        gdbtest::write_file(in, c.bytes);
        break;
      case Kind::unreadable:
        gdbtest::write_file(in, c.bytes);
        std::filesystem::permissions(in, std::filesystem::perms::none);
        break;
      case Kind::directory:
        std::filesystem::create_directory(in);
        break;
      case Kind::dev_null:
        std::filesystem::create_symlink("/dev/null", in);
        break;
      case Kind::fifo:
        gdbtest::write_file(dir / "bytes", c.bytes);
        command =
            "mkfifo in.gdb && { timeout -s KILL 20 cat bytes >in.gdb & }"
            " && " +
            command;
        break;
    }
    Result r = run_shell(dir, command);
    bool done = c.message == text::DONE_MESSAGE;
    EXPECT_EQ(r.status, done ? text::EXIT_OK : text::EXIT_FAILED);
    EXPECT_EQ(r.stdout_text, c.message);
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
              done ? std::optional<Bytes>(gdbtest::example_file('k', true))
                   : std::nullopt);
  }
}

TEST(Cli, FailedWriteIsReportedAndLeavesTheOutputAlone) {
  // A file size limit of 64 KiB makes writes past it fail (the tool ignores
  // SIGXFSZ). The waypoint makes the output larger than that.
  Bytes input = Builder()
                    .bytes(gdbtest::preamble('k'))
                    .record('W', Bytes(200 * 1024, 0x33))
                    .record('V', {0})
                    .build();
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    ScopedTempDir dir;
    gdbtest::write_file(dir / "in.gdb", input);
    if (existing) gdbtest::write_file(dir / "out.gdb", {'o', 'l', 'd'});
    Result r = run_shell(dir, "ulimit -f 64; \"$RTETRK\" in out");
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.stdout_text, text::CANT_WRITE_OUTPUT_MESSAGE);
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
              existing ? std::optional<Bytes>({'o', 'l', 'd'}) : std::nullopt);
    EXPECT_EQ(gdbtest::listing(dir.path()),
              (existing ? std::set<std::string>{"in.gdb", "out.gdb"}
                        : std::set<std::string>{"in.gdb"}));
  }
}

TEST(Cli, ReadErrorIsReportedAsSuch) {
  // Reading /proc/self/mem at offset 0 fails with an I/O error.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP();
  ScopedTempDir dir;
  std::filesystem::create_symlink("/proc/self/mem", dir.path() / "mem.gdb");
  Result r = run_shell(dir, "\"$RTETRK\" mem out");
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.stdout_text, text::CANT_READ_INPUT_MESSAGE);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.gdb"));
}

// The input is a FIFO that gives the magic and then nothing more, so the
// tool waits for input with its temporary open: the temporary is private
// to its owner, and a signal that ends the run, SIGKILL included where the
// temporary is unnamed, leaves the folder as it was.
TEST(Cli, EndedRunLeavesTheFolderAsItWas) {
  for (const char* signal : {"TERM", "KILL"}) {
    SCOPED_TRACE(signal);
    ScopedTempDir dir;
    gdbtest::write_file(dir / "out.gdb", {'o', 'l', 'd'});
    Result r = run_shell(dir, std::string("signal=") + signal + R"sh(
      chmod 644 out.gdb
      mkfifo in.gdb
      "$RTETRK" in out & tool=$!
      ( sleep 20; kill -KILL $tool ) 2>/dev/null & watchdog=$!
      exec 3>in.gdb
      printf 'MsRcf\0' >&3
      here=$(pwd -P)
      for i in $(seq 200); do
        # The temporary, named or not, as the tool holds it.
        temporary=$(find /proc/$tool/fd -lname "$here/.rtetrk-*" \
          -o -lname "$here/#*" 2>/dev/null | head -n 1)
        [ -n "$temporary" ] && break
        sleep 0.05
      done
      [ -n "$temporary" ] || exit 3
      [ "$(stat -L -c %a "$temporary")" = 600 ] || exit 4
#A named temporary can't outlive SIGKILL: nothing to check then.
      if [ $signal = KILL ] && ls -A | grep -q '^\.rtetrk-'; then
        kill -KILL $tool; wait $tool; rm -f .rtetrk-*; exit 137
      fi
      kill -$signal $tool
      wait $tool; status=$?
      kill $watchdog 2>/dev/null
      exit $status)sh");
    EXPECT_EQ(r.status,
              128 + (std::string(signal) == "TERM" ? SIGTERM : SIGKILL));
    EXPECT_EQ(gdbtest::listing(dir.path()),
              (std::set<std::string>{"in.gdb", "out.gdb"}));
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), (Bytes{'o', 'l', 'd'}));
  }
}

TEST(Cli, OutputIsCheckedBeforeAnyInputIsRead) {
  ScopedTempDir dir;
  // The FIFO gives no byte until the tool ends: a tool that read before it
  // checked the output would wait for the watchdog. The shell holds it open
  // for reading and writing, which never waits, so that it can't wait for
  // a tool that has already ended.
  Result r = run_shell(dir, R"(
    mkfifo in.gdb
    exec 3<>in.gdb
    "$RTETRK" in nowhere/out & tool=$!
    ( sleep 20; kill -KILL $tool ) 2>/dev/null & watchdog=$!
    wait $tool; status=$?
    kill $watchdog 2>/dev/null
    exit $status)");
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.stdout_text, text::CANT_OPEN_OUTPUT_MESSAGE);
}

// A FIFO's writer that holds it open after the last byte does not keep the
// run waiting: the run ends with the end record, and gives what the same
// bytes give from a regular file. A writer that opens the FIFO only once
// the tool waits for it is read all the same. A run that waits for more
// than the end record is killed by the watchdog and fails.
TEST(Cli, FifoInputEndsWithItsEndRecord) {
  if (!std::filesystem::exists("/proc/self/stat")) GTEST_SKIP();
  Bytes after_end = gdbtest::example_file('k');
  after_end.insert(after_end.end(), {'m', 'o', 'r', 'e'});
  // Past the pipe's buffer and the reader's: many reads.
  const Bytes large = Builder()
                          .bytes(gdbtest::preamble('k'))
                          .record('W', Bytes(300 * 1024, 0x33))
                          .record('V', {0})
                          .build();
  struct Case {
    const char* name;
    const char* arguments;
    Bytes bytes;
    bool late;  // the writer opens the FIFO once the tool waits for it
  };
  const Case cases[] = {
      {"conversion", "in out", gdbtest::example_file('k'), false},
      {"bytes after the end record", "in out", after_end, false},
      {"many reads", "in out", large, false},
      {"listing", "--list in", gdbtest::example_file('k'), false},
      {"late writer", "in out", gdbtest::example_file('k'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    gdbtest::write_file(dir / "in.gdb", c.bytes);
    gdbtest::write_file(dir / "bytes", c.bytes);
    const std::string arguments = std::string("arguments='") + c.arguments +
                                  "'; late=" + (c.late ? "1" : "0") + "; ";
    const Result expected =
        run_shell(dir, arguments + "\"$RTETRK\" $arguments");
    const std::optional<Bytes> expected_output =
        gdbtest::read_file(dir / "out.gdb");
    std::filesystem::remove(dir / "in.gdb");
    std::filesystem::remove(dir / "out.gdb");
    Result r = run_shell(dir, arguments + R"sh(
      mkfifo in.gdb
      "$RTETRK" $arguments & tool=$!
      ( sleep 60; kill -KILL $tool ) 2>/dev/null & watchdog=$!
      if [ $late = 1 ]; then
        # Until the tool sleeps with its output open: it made the output
        # once it had opened the input, and then waits for the input.
        here=$(pwd -P)
        while kill -0 $tool 2>/dev/null; do
          output=$(find /proc/$tool/fd -lname "$here/.rtetrk-*" \
            -o -lname "$here/#*" 2>/dev/null | head -n 1)
          state=$(sed 's/.*) //' /proc/$tool/stat 2>/dev/null | cut -d' ' -f1)
          [ -n "$output" ] && [ "$state" = S ] && break
          sleep 0.01
        done
      fi
      # The writer writes every byte, then holds the FIFO open until it is
      # killed, after the tool has ended.
      { cat bytes; exec sleep 120; } >in.gdb 2>/dev/null & writer=$!
      wait $tool; status=$?
      kill $watchdog $writer 2>/dev/null
      exit $status)sh");
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(r.stdout_text, expected.stdout_text);
    EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), expected_output);
  }
}

// Named as both input and output, a FIFO is refused before it is opened
// for writing, even by another name: it is not waited for.
TEST(Cli, FifoAsInputAndOutputIsRefused) {
  for (const char* output : {"in", "link"}) {
    SCOPED_TRACE(output);
    ScopedTempDir dir;
    Result r = run_shell(dir, std::string("output=") + output + R"sh(
      mkfifo in.gdb
      ln -s in.gdb link.gdb
      "$RTETRK" in $output 2>err & tool=$!
      ( sleep 60; kill -KILL $tool ) 2>/dev/null & watchdog=$!
      wait $tool; status=$?
      kill $watchdog 2>/dev/null
      exit $status)sh");
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.stdout_text, text::CANT_OPEN_OUTPUT_MESSAGE);
    std::optional<Bytes> err = gdbtest::read_file(dir / "err");
    ASSERT_TRUE(err);
    EXPECT_NE(std::string(err->begin(), err->end()).find("it is the input"),
              std::string::npos);
  }
}

// A closed pipe ends no run halfway: the output is whole, and the exit
// status says that not every message was read, without a word.
// The output of the tool run on a pseudo-terminal, as a person sees it,
// and its exit status.
std::pair<std::string, int> run_on_terminal(
    const ScopedTempDir& dir, const std::vector<std::string>& arguments) {
  int master;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const std::string tool = gdbtest::tool_binary();
    std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  std::string output;
  if (child < 0) return {output, -1};
  char buffer[4096];
  for (;;) {
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) break;  // EIO once the child has gone
    output.append(buffer, static_cast<size_t>(count));
  }
  close(master);
  int raw = 0;
  waitpid(child, &raw, 0);
  // The terminal turns each line end into CR LF.
  std::string text;
  for (char c : output) {
    if (c != '\r') text += c;
  }
  return {text, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// On a terminal a person reads the limit message once for each cut route;
// in a pipe or a file, scripts get it once for each link point dropped.
TEST(Cli, LimitMessageOncePerCutRouteOnATerminal) {
  Bytes input =
      Builder()
          .bytes(gdbtest::preamble('k'))
          .record('R', gdbtest::route_body('k', "One",
                                           {{"P", gdbtest::distinct_links(7)}}))
          .record('R', gdbtest::route_body('k', "Two",
                                           {{"P", gdbtest::distinct_links(3)}}))
          .record('R', gdbtest::route_body('k', "Three",
                                           {{"P", gdbtest::distinct_links(9)}}))
          .record('V', {0})
          .build();
  ScopedTempDir dir;
  gdbtest::write_file(dir / "in.gdb", input);
  const std::string limit = text::ROUTE_POINT_LIMIT_MESSAGE;
  auto [text, status] =
      run_on_terminal(dir, {"--max-points", "3", "in", "out"});
  EXPECT_EQ(status, text::EXIT_OK);
  // The limit messages on standard output, and the lines that name each
  // cut route on standard error, interleaved as they come, then the file's
  // summary.
  EXPECT_EQ(text,
            limit +
                "rtetrk: out.gdb: route \"One\" cut to 3 positions: the track "
                "ends before the route does, without its last 4 link points; "
                "--split or --simplify keep them\n" +
                limit +
                "rtetrk: out.gdb: route \"Three\" cut to 3 positions: the "
                "track ends before the route does, without its last 6 link "
                "points; --split or --simplify keep them\n" +
                "in.gdb -> out.gdb: 3 routes -> 3 tracks of 9 positions; 2 "
                "routes cut, 10 link points dropped\n" +
                text::DONE_MESSAGE);
  Result piped =
      run_shell(dir, "\"$RTETRK\" --max-points 3 in out2 2>/dev/null");
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += limit;
  EXPECT_EQ(piped.stdout_text, expected + text::DONE_MESSAGE);
}

// In a batch on a terminal, every line about a file, on either stream,
// comes after a line that names it; the batch ends with its count.
TEST(Cli, ABatchOnATerminalNamesEachFileBeforeItsLines) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a.gdb", gdbtest::example_file());
  gdbtest::write_file(
      dir / "b.gdb",
      Builder()
          .bytes(gdbtest::preamble('k'))
          .record('R', gdbtest::route_body('k', "Long",
                                           {{"P", gdbtest::distinct_links(6)}}))
          .record('V', {0})
          .build());
  gdbtest::write_file(dir / "c.gdb", Bytes{'n', 'o', 't'});
  const std::string limit = text::ROUTE_POINT_LIMIT_MESSAGE;
  const std::string cut_line =
      "rtetrk: b.gdb: route \"Long\" cut to 5 positions: the track ends "
      "before the route does, without its last link point; --split or "
      "--simplify keep them\n";
  const std::string not_gdb =
      "rtetrk: c.gdb: not a GDB file: it does not begin with \"MsRcf\"\n";
  auto [text, status] =
      run_on_terminal(dir, {"--max-points", "5", "--batch", "a", "b", "c"});
  EXPECT_EQ(status, text::EXIT_FAILED);
  EXPECT_EQ(text, std::string("a.gdb -> a-track.gdb\n") +
                      "1 route -> 1 track of 5 positions\n" +
                      text::DONE_MESSAGE + "b.gdb:\n" + cut_line +
                      "b.gdb -> b-track.gdb\n" + limit +
                      "1 route -> 1 track of 5 positions; 1 route cut, 1 "
                      "link point dropped\n" +
                      text::DONE_MESSAGE + "c.gdb:\n" + text::NOT_GDB_MESSAGE +
                      not_gdb + "3 files: 2 converted, 1 failed\n");
  // In a pipe, standard output is as it always was.
  Result piped =
      run_shell(dir, "\"$RTETRK\" --max-points 5 --batch a b c 2>/dev/null");
  EXPECT_EQ(piped.stdout_text,
            std::string("a.gdb -> a-track-2.gdb\n") + text::DONE_MESSAGE +
                "b.gdb -> b-track-2.gdb\n" + limit + text::DONE_MESSAGE +
                "c.gdb:\n" + text::NOT_GDB_MESSAGE);
}

// Standard output that can't be written (a full disk) fails every kind of
// run, which still does its work, and says why on standard error.
TEST(Cli, UnwritableStandardOutputFailsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  for (const char* arguments :
       {"--help", "--version", "--list trip", "trip out", "-q trip quiet"}) {
    SCOPED_TRACE(arguments);
    Result r = run_shell(dir, std::string("\"$RTETRK\" ") + arguments +
                                  " >/dev/full 2>err.txt; status=$?; "
                                  "cat err.txt; exit $status");
    const bool quiet = arguments[1] == 'q';
    EXPECT_EQ(r.status, quiet ? text::EXIT_OK : text::EXIT_FAILED);
    EXPECT_EQ(
        r.stdout_text,
        quiet ? "" : "rtetrk: standard output: No space left on device\n");
  }
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"),
            gdbtest::example_file('m', true));
}

TEST(Cli, ClosedStandardOutputDoesNotStopTheConversion) {
  // Every position past the limit prints a message; `head` closes the pipe
  // after the first one.
  std::vector<gdbtest::LinkPoint> links = gdbtest::distinct_links(200000);
  Bytes input =
      Builder()
          .bytes(gdbtest::preamble('k'))
          .record('R', gdbtest::route_body('k', "Long", {{"P", links}}))
          .record('V', {0})
          .build();
  ScopedTempDir dir;
  gdbtest::write_file(dir / "in.gdb", input);
  Result r = run_shell(dir,
                       "\"$RTETRK\" in out 2>err.txt | head -n 1 >/dev/null; "
                       "status=${PIPESTATUS[0]}; cat err.txt; exit $status");
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  // Standard error has the cut route's line alone.
  EXPECT_EQ(r.stdout_text.find("standard output"), std::string::npos);
  EXPECT_EQ(r.stdout_text.rfind("rtetrk: out.gdb: route \"Long\" cut", 0), 0u);
  std::optional<Bytes> output = gdbtest::read_file(dir / "out.gdb");
  ASSERT_TRUE(output);
  // Preamble, track header and name, N, 10000 positions, trailer, end record.
  EXPECT_EQ(output->size(),
            gdbtest::preamble('k').size() + 5 + 5 + 5 + 4 + 12 * 10000 + 1 + 6);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RTETRK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RTETRK_SANITIZED 1
#endif
#endif

TEST(Cli, RouteNameLargerThanMemoryFailsCleanly) {
#ifdef RTETRK_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime needs more address space";
#endif
  ScopedTempDir dir;
  Bytes input =
      Builder()
          .bytes(gdbtest::preamble('k'))
          .record('R', gdbtest::route_body('k', std::string(32 << 20, 'N'), {}))
          .record('V', {0})
          .build();
  gdbtest::write_file(dir / "in.gdb", input);
  gdbtest::write_file(dir / "small.gdb", gdbtest::example_file());
  // Under a 24 MB address space limit, a small file still converts.
  Result r = run_shell(dir,
                       "ulimit -v 24000; \"$RTETRK\" small small-out && "
                       "\"$RTETRK\" in out");
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  EXPECT_EQ(r.stdout_text,
            std::string(text::DONE_MESSAGE) + text::OUT_OF_MEMORY_MESSAGE);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.gdb"));
  EXPECT_EQ(gdbtest::listing(dir.path()),
            (std::set<std::string>{"in.gdb", "small.gdb", "small-out.gdb"}));

  // The listing keeps only the name's first bytes: it needs no more memory
  // for it, and goes on to the next file. With -v it shows all it keeps.
  r = run_shell(dir, "ulimit -v 24000; \"$RTETRK\" --list -v in small");
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_NE(r.stdout_text.find("\"" + std::string(200, 'N') + "\"..."),
            std::string::npos);
}

#endif

}  // namespace
}  // namespace driver

// Replacing a file keeps everything but its contents: owner, group, mode,
// ACL and extended attributes; a file whose owner can't be kept is left
// alone. The tool runs as root or, through setpriv, as another user, on
// files that root sets up, so these cases need root; those that need acl or
// attr tools skip themselves where they are missing.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/gdb_builder.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::ScopedTempDir;

// Exit status of a setup that finds the file system lacking: the case is
// skipped.
constexpr int UNSUPPORTED = 77;

struct Case {
  const char* name;
  const char* setup;  // run as root in the folder, where trip.gdb is
  const char* user;   // "" for root, else the numeric user to run as
  const char* run;    // its arguments
  int status;
  const char* after;     // prints the state to check
  const char* expected;  // what it prints
};

TEST(Replace, ReplacedFileKeepsEverythingButItsContents) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up owners";
  const Case cases[] = {
      {"new output", "", "", "trip out", text::EXIT_OK,
       "stat -c '%u:%g %a' out.gdb", "0:0 644\n"},
      {"in place, owner kept by root",
       "chown 1001:3000 trip.gdb && chmod 640 trip.gdb", "", "trip trip",
       text::EXIT_OK, "stat -c '%u:%g %a' trip.gdb", "1001:3000 640\n"},
      {"private target",
       "cp trip.gdb out.gdb && chown 1001:1001 out.gdb && "
       "chmod 600 out.gdb",
       "", "trip out", text::EXIT_OK, "stat -c '%u:%g %a' out.gdb",
       "1001:1001 600\n"},
      {"through a symbolic link",
       "mkdir real && cp trip.gdb real/out.gdb && chown 1001:1001 "
       "real/out.gdb && chmod 604 real/out.gdb && ln -s real/out.gdb link.gdb",
       "", "trip link", text::EXIT_OK,
       "stat -c '%u:%g %a' real/out.gdb; [ -L link.gdb ] && echo link",
       "1001:1001 604\nlink\n"},
      {"hard link keeps the old contents",
       "cp trip.gdb out.gdb && ln out.gdb other.gdb", "", "trip out",
       text::EXIT_OK, "cmp -s other.gdb trip.gdb && echo old", "old\n"},
      {"owner not keepable: left alone",
       "cp trip.gdb out.gdb && chown 1001:3000 out.gdb && chmod 666 out.gdb "
       "&& cp -p out.gdb before.gdb",
       "1002", "trip out", text::EXIT_FAILED,
       "stat -c '%u:%g %a' out.gdb; cmp -s out.gdb before.gdb && echo "
       "untouched; grep -c 'belongs to user 1001' err.txt; ls -A | grep -c "
       "'^\\.rtetrk-'",
       "1001:3000 666\nuntouched\n1\n0\n"},
      {"group not keepable: a warning",
       "cp trip.gdb out.gdb && chown 1002:3000 out.gdb && chmod 660 out.gdb",
       "1002", "trip out", text::EXIT_OK,
       "stat -c '%u:%g %a' out.gdb; grep -c 'group 3000 of the replaced file "
       "not kept' err.txt",
       "1002:1002 660\n1\n"},
      {"access ACL",
       "{ command -v setfacl >/dev/null || exit 77; } && cp trip.gdb out.gdb "
       "&& chmod 640 out.gdb && { setfacl -m u:1005:rw out.gdb || exit 77; } "
       "&& getfacl -cn out.gdb > acl.txt",
       "", "trip out", text::EXIT_OK,
       "getfacl -cn out.gdb | cmp -s - acl.txt && echo same; stat -c %a "
       "out.gdb",
       "same\n660\n"},
      {"extended attribute",
       "{ command -v setfattr >/dev/null || exit 77; } && cp trip.gdb "
       "out.gdb && { setfattr -n user.note -v hello out.gdb || exit 77; }",
       "", "trip out", text::EXIT_OK,
       "getfattr --only-values -n user.note out.gdb", "hello"},
      // The mode is given before the attributes: a set-group-ID program's
      // ACL leaves its bits as they were.
      {"set-group-ID bit with an ACL",
       "{ command -v setfacl >/dev/null || exit 77; } && cp trip.gdb out.gdb "
       "&& chmod 2750 out.gdb && { setfacl -m u:1005:r out.gdb || exit 77; }",
       "", "trip out", text::EXIT_OK,
       "stat -c %a out.gdb; getfacl -cn out.gdb | grep -c '^user:1005:r--'",
       "2750\n1\n"},
      {"link to nothing: not written through", "ln -s nowhere.gdb link.gdb", "",
       "trip link", text::EXIT_FAILED,
       "[ -e nowhere.gdb ] || echo absent; grep -c 'does not exist, and is "
       "not written through' err.txt",
       "absent\n1\n"},
      {"append-only folder: nothing made in it",
       "mkdir kept && cp trip.gdb kept/out.gdb && cp trip.gdb before.gdb && "
       "{ chattr +a kept 2>/dev/null || exit 77; }",
       "", "trip kept/out", text::EXIT_FAILED,
       "chattr -a kept; ls -A kept; cmp -s kept/out.gdb before.gdb && echo "
       "untouched; grep -c 'append-only' err.txt",
       "out.gdb\nuntouched\n1\n"},
      // A new output has what `touch` gives a new file in its folder, and
      // the umask plays no part where the folder has a default ACL.
      {"folder with a private default ACL",
       "mkdir acl && { setfacl -d -m u::rw,g::---,o::--- acl || exit 77; } "
       "&& (umask 022; touch acl/touched)",
       "", "trip acl/out", text::EXIT_OK,
       "stat -c %a acl/out.gdb acl/touched; getfacl -cn acl/touched | "
       "cmp - <(getfacl -cn acl/out.gdb) && echo same",
       "600\n600\nsame\n"},
      {"folder whose default ACL grants a group writing",
       "mkdir acl && { setfacl -d -m u::rw,g::r,g:3000:rw,m::rw,o::r acl || "
       "exit 77; } && (umask 077; touch acl/touched)",
       "", "trip acl/out", text::EXIT_OK,
       "stat -c %a acl/out.gdb; getfacl -cn acl/touched | cmp - <(getfacl "
       "-cn acl/out.gdb) && echo same",
       "664\nsame\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
    // A copy of the tool that any user may run, wherever the build is.
    gdbtest::ShellResult setup = gdbtest::shell(
        dir, std::string("cp \"$RTETRK\" ./rtetrk && chmod 755 rtetrk && ") +
                 (*c.setup ? c.setup : "true"));
    if (setup.status == UNSUPPORTED) continue;  // the file system can't
    ASSERT_EQ(setup.status, 0);
    const std::string as = *c.user
                               ? std::string("setpriv --reuid=") + c.user +
                                     " --regid=" + c.user + " --clear-groups "
                               : "";
    gdbtest::ShellResult run = gdbtest::shell(
        dir, "umask 022; " + as + "./rtetrk " + c.run +
                 " 2>err.txt; status=$?; " + c.after + "; exit $status");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.stdout_text.substr(run.stdout_text.find('\n') + 1),
              c.expected);
    if (c.status == text::EXIT_OK) {
      const std::string output = std::string(c.run).substr(5);
      const fs::path converted = output == "link"
                                     ? dir.path() / "real/out.gdb"
                                     : dir.path() / (output + ".gdb");
      EXPECT_EQ(gdbtest::read_file(converted.string()),
                gdbtest::example_file('m', true));
    }
  }
}

// Whatever the number of files it may open, an in-place conversion keeps
// the file's ACL and attribute, or fails and leaves the file as it was.
TEST(Replace, MetadataIsKeptOrTheFileLeftAloneAtAnyDescriptorLimit) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const gdbtest::ShellResult r = gdbtest::shell(dir, R"sh(
    command -v setfacl >/dev/null && command -v setfattr >/dev/null || exit 77
    setfacl -m u:1005:rw trip.gdb && setfattr -n user.note -v hi trip.gdb ||
      exit 77
    # A test runner may pass a few files on, open: a wide range of limits.
    for n in $(seq 4 14); do
      cp -p trip.gdb before.gdb
      setfacl -m u:1005:rw before.gdb && setfattr -n user.note -v hi before.gdb
      cp -p before.gdb trip.gdb
      message=$( (ulimit -n $n; exec "$RTETRK" trip trip) 2>/dev/null)
      status=$?
      if [ $status = 0 ]; then
        getfacl -cn trip.gdb | grep -q '^user:1005:rw-' &&
          [ "$(getfattr --only-values -n user.note trip.gdb)" = hi ] &&
          echo "$n kept" || echo "$n lost"
      else
        cmp -s trip.gdb before.gdb && echo "$n left alone: $message" ||
          echo "$n changed"
      fi
    done)sh");
  if (r.status == 77) GTEST_SKIP() << "no ACLs or attributes here";
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.stdout_text);
  int kept = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    const bool ok = line.find(" kept") != std::string::npos;
    kept += ok;
    // Failed, with "Can't open ..." or before it could even start.
    EXPECT_TRUE(ok || line.find(" left alone: ") != std::string::npos);
  }
  EXPECT_GT(kept, 0);
}

// A reason says what is so. In a folder that can be written but not
// listed, whether two spellings are one file can't be read from the
// listing: where a third spelling names nothing, the folder keeps case, and
// trip.gdb and TRIP.GDB (of one size and time) are two files, the second
// replaced as any output. A batch in an append-only folder names the folder
// itself.
TEST(Replace, ReasonsSayWhatIsSo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up owners";
  ScopedTempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  gdbtest::Bytes tail = gdbtest::example_file();
  tail.insert(tail.end(), 21, 'x');
  gdbtest::write_file(dir / "tail.gdb", tail);
  const gdbtest::ShellResult unlisted = gdbtest::shell(dir, R"sh(
    cp "$RTETRK" ./rtetrk && chmod 755 rtetrk
    mkdir f && cp tail.gdb f/trip.gdb && cp -p f/trip.gdb f/TRIP.GDB
    chown -R 1002:1002 f && chmod 300 f
    setpriv --reuid=1002 --regid=1002 --clear-groups ./rtetrk f/trip \
      f/TRIP.GDB 2>err.txt
    echo "$?"; chmod 700 f; cmp -s f/trip.gdb tail.gdb && echo kept
    cat err.txt)sh");
  EXPECT_EQ(unlisted.stdout_text,
            std::string(text::DONE_MESSAGE) +
                "0\nkept\nrtetrk: f/TRIP.GDB: the folder could not be opened "
                "to be synced, so the new file may not survive a crash of "
                "the system: Permission denied\nrtetrk: f/trip.gdb: 21 bytes "
                "after the end record not copied\n");
  EXPECT_EQ(gdbtest::read_file(dir / "f/TRIP.GDB"),
            gdbtest::example_file('m', true));

  const gdbtest::ShellResult append_only = gdbtest::shell(dir, R"sh(
    mkdir kept && cp tail.gdb kept/a.gdb && { chattr +a kept || exit 77; }
    "$RTETRK" --batch kept/a 2>err.txt; echo "$?"; chattr -a kept
    ls -A kept; cat err.txt)sh");
  if (append_only.status == UNSUPPORTED) {
    GTEST_SKIP() << "no append-only folders here";
  }
  EXPECT_EQ(append_only.stdout_text,
            std::string("kept/a.gdb:\n") + text::CANT_OPEN_OUTPUT_MESSAGE +
                "1\na.gdb\nrtetrk: kept/: it is append-only or immutable, so "
                "no file in it can be replaced or renamed\n");
}

// With fs.protected_symlinks, the system does not let root follow a link
// that another user put in a world-writable sticky folder: such an output is
// refused as cp refuses it, and the file it names is left as it was, or not
// made; such a folder for a batch's outputs is refused, and said to be a
// link that can't be followed. Where /proc is missing, the tool applies
// that rule itself. The
// setting is the machine's: this case runs alone, through a ctest entry of
// its own that sets RTETRK_RUN_ALONE, and puts the setting back.
TEST(ProtectedLinks, LinksThatTheSystemRefusesToFollowAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change the setting";
  if (!std::getenv("RTETRK_RUN_ALONE")) {
    GTEST_SKIP() << "changes a setting of the machine: runs alone, as "
                    "ctest's ProtectedLinks";
  }
  ScopedTempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  const gdbtest::ShellResult r = gdbtest::shell(dir, R"sh(
    setting=/proc/sys/fs/protected_symlinks
    old=$(cat $setting) && echo 1 2>/dev/null >$setting || exit 77
    trap 'echo $old >$setting' EXIT
    mkdir sticky && chmod 1777 sticky
    echo secret >private && chmod 600 private
    as_user() { setpriv --reuid=1001 --regid=1001 --clear-groups "$@"; }
    as_user ln -s ../private sticky/out.gdb && as_user ln -s ../made sticky/new.gdb
    cp trip.gdb sticky/out.gdb 2>/dev/null && echo "cp wrote" || echo "cp refused"
    "$RTETRK" trip sticky/out 2>err.txt; echo "$?"
    "$RTETRK" trip sticky/new 2>>err.txt; echo "$?"
    mkdir outputs && as_user ln -s ../outputs sticky/outputs
    "$RTETRK" --batch --out-dir sticky/outputs trip 2>/dev/null; echo "$?"
    grep -c 'Permission denied' err.txt
    # The rule applied by hand: /proc hidden, the system's check off.
    echo 0 >$setting
    unshare --mount sh -c 'mount -t tmpfs none /proc && exec "$0" trip sticky/out'       "$RTETRK" 2>/dev/null; echo "$?"
    cat private; [ -e made ] || echo "nothing made")sh");
  if (r.status == 77) GTEST_SKIP() << "fs.protected_symlinks can't be set";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stdout_text,
            std::string("cp refused\n") + text::CANT_OPEN_OUTPUT_MESSAGE +
                "1\n" + text::CANT_OPEN_OUTPUT_MESSAGE + "1\n" +
                "'sticky/outputs' is a symbolic link that can't be followed: "
                "Permission denied\n" +
                text::USAGE_MESSAGE + "2\n2\n" +
                text::CANT_OPEN_OUTPUT_MESSAGE + "1\nsecret\nnothing made\n");
}

// A script that converts the FIFO in.gdb, fed from trip.gdb, to
// FOLDER/out, and stops feeding it after its first bytes, once the tool has
// a file open in FOLDER (its /proc path in $fd): `paused` runs there. Then
// the rest is fed, `after` runs, and the script ends with the tool's exit
// status. A watchdog ends a tool that hangs.
std::string paused_conversion(const std::string& folder,
                              const std::string& paused,
                              const std::string& after) {
  return R"sh(
    mkfifo in.gdb
    "$RTETRK" in )sh" +
         folder + R"sh(/out & tool=$!
    ( sleep 20; kill -KILL $tool ) 2>/dev/null & watchdog=$!
    exec 3>in.gdb
    head -c 6 trip.gdb >&3
    here=$(pwd -P)
    for i in $(seq 200); do
      fd=$(find /proc/$tool/fd -lname "$here/)sh" +
         folder + R"sh(/*" 2>/dev/null | head -n 1)
      [ -n "$fd" ] && break
      sleep 0.05
    done
    )sh" +
         paused + R"sh(
    tail -c +7 trip.gdb >&3
    exec 3>&-
    wait $tool; status=$?
    kill $watchdog 2>/dev/null
    )sh" +
         after + R"sh(
    exit $status)sh";
}

// The folder is held open from the start: renamed during the run, it still
// gets the output, and nothing is left in it but the output.
TEST(Replace, FolderRenamedDuringTheRunGetsTheOutput) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  gdbtest::ShellResult r = gdbtest::shell(
      dir,
      "mkdir sub\n" + paused_conversion("sub", "mv sub moved", "ls -A moved"));
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.stdout_text, std::string(text::DONE_MESSAGE) + "out.gdb\n");
  EXPECT_EQ(gdbtest::read_file(dir / "moved/out.gdb"),
            gdbtest::example_file('m', true));
}

// While it is written, a new output in a folder whose default ACL grants a
// group writing is open to its owner alone; once in place it has what the
// ACL gives a new file.
TEST(Replace, TemporaryIsPrivateWhateverTheFoldersDefaultAcl) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  gdbtest::ShellResult r = gdbtest::shell(
      dir,
      "command -v setfacl >/dev/null || exit 77\n"
      "mkdir acl && setfacl -d -m u::rw,g::r,g:3000:rw,m::rw,o::r acl || "
      "exit 77\n" +
          paused_conversion(
              "acl",
              "stat -L -c %a \"$fd\"; getfacl -cn \"$fd\" 2>/dev/null | grep "
              "'^mask::'",
              "stat -c %a acl/out.gdb; getfacl -cn acl/out.gdb | grep "
              "'^mask::'"));
  if (r.status == 77) GTEST_SKIP() << "no ACLs here";
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.stdout_text, std::string("600\nmask::---\n") +
                               text::DONE_MESSAGE + "664\nmask::rw-\n");
}

// An output path close to the system's limit (4090 bytes, a name of 9): the
// temporary's name is longer than the output's, but it is named in the
// folder, never by path.
TEST(Replace, OutputPathNearTheLimit) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", gdbtest::example_file());
  gdbtest::write_file(dir / "trip-track.gdb", gdbtest::example_file('m', true));
  gdbtest::ShellResult r = gdbtest::shell(dir, R"sh(
    folder=$(printf 'd%.0s' $(seq 200))
    path=$folder
    while [ ${#path} -lt 3880 ]; do path=$path/$folder; done
    last=$(printf 'e%.0s' $(seq $((4080 - ${#path} - 1))))
    path=$path/$last
    mkdir -p "$path"
    name=$(printf 'o%.0s' $(seq $((4090 - ${#path} - 1 - 4))))
    output=$path/$name.gdb
    [ ${#output} = 4090 ] || exit 3
    "$RTETRK" trip.gdb "$output" && cmp "$output" trip-track.gdb &&       [ "$(ls -A "$path")" = "$name.gdb" ])sh");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stdout_text, text::DONE_MESSAGE);
}

}  // namespace
}  // namespace driver

#endif

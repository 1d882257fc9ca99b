// GPS devices and memory cards keep their files on FAT32 and exFAT, which
// have no owners, ACLs, extended attributes or unnamed files, and give every
// file the permissions they were mounted with. A conversion there, in
// place, to a new name or over an existing output, still succeeds and says
// nothing but its message. Each file system is a small image mounted through
// FUSE, which needs root, /dev/fuse and the file system's tools; a case
// whose machine lacks them, or can't mount the image, skips itself.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/gdb_builder.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::ScopedTempDir;

// Exit status of a setup that finds the machine lacking: the case is
// skipped, with what it printed as the reason.
constexpr int UNSUPPORTED = 77;

struct Medium {
  const char* tools;  // the commands that the setup runs
  const char* make;   // makes the image card.img
  // Mounts card.img on mnt; a loop device it sets up is named in the file
  // loop.
  const char* mount;
};

// FAT32 needs 65525 clusters: 40 MiB, most of which the sparse image never
// takes on the disk.
constexpr Medium FAT32 = {
    "mkfs.fat fusefat",
    "truncate -s 40M card.img && mkfs.fat -F 32 card.img",
    "fusefat -o rw+ card.img mnt",
};

// exfat-fuse mounts block devices only.
constexpr Medium EXFAT = {
    "mkfs.exfat mount.exfat-fuse losetup",
    "truncate -s 8M card.img && mkfs.exfat card.img",
    "losetup --find --show card.img >loop && "
    "mount.exfat-fuse \"$(cat loop)\" mnt",
};

// Unmounts the card and frees its loop device, however the test ends.
class Unmount {
 public:
  explicit Unmount(const ScopedTempDir& dir) : dir_(dir) {}
  ~Unmount() {
    gdbtest::shell(dir_,
                   "{ fusermount -u mnt || umount mnt; } >/dev/null 2>&1; "
                   "[ ! -s loop ] || losetup -d \"$(cat loop)\"");
  }
  Unmount(const Unmount&) = delete;
  Unmount& operator=(const Unmount&) = delete;

 private:
  const ScopedTempDir& dir_;
};

bool mounted(const fs::path& path) {
  struct stat here, parent;
  return ::stat(path.c_str(), &here) == 0 &&
         ::stat(path.parent_path().c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

// A file's text; empty if it can't be read.
std::string text_of(const std::string& path) {
  const Bytes bytes = gdbtest::read_file(path).value_or(Bytes{});
  return std::string(bytes.begin(), bytes.end());
}

// Converts on a freshly made and mounted `medium`: in place, to a new name
// and over an existing output.
void convert_on(const Medium& medium) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse";
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "mnt");
  const Unmount unmount(dir);
  const gdbtest::ShellResult setup = gdbtest::shell(
      dir, std::string("for tool in ") + medium.tools +
               "; do command -v $tool >/dev/null || "
               "{ echo \"$tool is not installed\"; exit 77; }; done; { " +
               medium.make + "; } >/dev/null || exit 1; { " + medium.mount +
               "; } >mount.log 2>&1 || { cat mount.log; exit 77; }");
  if (setup.status == UNSUPPORTED) GTEST_SKIP() << setup.stdout_text;
  ASSERT_EQ(setup.status, 0);
  // fusefat can end with status 0 when the mount failed.
  if (!mounted(dir.path() / "mnt")) {
    GTEST_SKIP() << "the image was not mounted: " << text_of(dir / "mount.log");
  }

  const std::string card = dir / "mnt";
  const Bytes route = gdbtest::example_file();
  const Bytes track = gdbtest::example_file('m', true);
  // Longer than the output: what a replacement leaves of it shows.
  const Bytes old(track.size() * 2, 'x');
  gdbtest::write_file(card + "/trip.gdb", route);
  gdbtest::write_file(card + "/in.gdb", route);
  gdbtest::write_file(card + "/old.gdb", old);

  struct Case {
    const char* name;
    const char* arguments;
    const char* output;
  };
  const Case cases[] = {
      {"in place", "trip.gdb trip.gdb", "trip.gdb"},
      {"to a new name", "in.gdb new.gdb", "new.gdb"},
      {"over an existing output", "in.gdb old.gdb", "old.gdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gdbtest::ShellResult run =
        gdbtest::shell(dir, std::string("cd mnt && \"$RTETRK\" ") +
                                c.arguments + " 2>../err.txt");
    EXPECT_EQ(run.status, text::EXIT_OK);
    EXPECT_EQ(run.stdout_text, text::DONE_MESSAGE);
    // Every file on the card has the card's owner and permissions: the
    // replacement loses nothing, and there is nothing to warn of.
    EXPECT_EQ(text_of(dir / "err.txt"), "");
    EXPECT_EQ(gdbtest::read_file(card + "/" + c.output), track);
  }
  EXPECT_EQ(gdbtest::read_file(card + "/in.gdb"), route);
  // No temporary is left.
  EXPECT_EQ(
      gdbtest::listing(card),
      (std::set<std::string>{"in.gdb", "new.gdb", "old.gdb", "trip.gdb"}));

  // Each spelling of a name has an inode number of its own here, yet names
  // the one file: another spelling is the same file, converted in place,
  // and bytes after its end record leave it alone as the same spelling
  // does.
  Bytes tail = route;
  tail.insert(tail.end(), 100, 'x');
  gdbtest::write_file(card + "/tail.gdb", tail);
  gdbtest::write_file(card + "/case.gdb", route);
  const gdbtest::ShellResult spelled = gdbtest::shell(
      dir,
      "ln -s mnt card && cd mnt && \"$RTETRK\" tail.gdb TAIL.GDB "
      "2>../err.txt; echo $?; \"$RTETRK\" ../card/Tail.gdb TAIL.gdb "
      "2>>../err.txt; echo $?; \"$RTETRK\" Case.GDB CASE.gdb 2>>../err.txt; "
      "echo $?");
  // The second through a link to the card's folder.
  EXPECT_EQ(spelled.stdout_text, std::string(text::DATA_AFTER_END_MESSAGE) +
                                     "1\n" + text::DATA_AFTER_END_MESSAGE +
                                     "1\n" + text::DONE_MESSAGE + "0\n");
  EXPECT_EQ(gdbtest::read_file(card + "/tail.gdb"), tail);
  EXPECT_EQ(gdbtest::read_file(card + "/case.gdb"), track);
  EXPECT_NE(text_of(dir / "err.txt").find("100 bytes after the end record"),
            std::string::npos);

  // A batch takes new names without links or a rename that refuses to
  // replace, and never replaces a file. Another spelling of a name is the
  // same file, converted once.
  const gdbtest::ShellResult batch =
      gdbtest::shell(dir,
                     "cd mnt && rm -f case.gdb new.gdb old.gdb tail.gdb && "
                     "\"$RTETRK\" --batch in trip IN.GDB 2>../err.txt && "
                     "\"$RTETRK\" --batch in 2>>../err.txt");
  EXPECT_EQ(batch.status, text::EXIT_OK) << text_of(dir / "err.txt");
  EXPECT_EQ(batch.stdout_text,
            std::string("in.gdb -> in-track.gdb\n") + text::DONE_MESSAGE +
                "trip.gdb -> trip-track.gdb\n" + text::DONE_MESSAGE +
                "IN.GDB: the same file as in.gdb above, not converted "
                "again\n" +
                "in.gdb -> in-track-2.gdb\n" + text::DONE_MESSAGE);
  EXPECT_EQ(gdbtest::listing(card),
            (std::set<std::string>{"in.gdb", "in-track.gdb", "in-track-2.gdb",
                                   "trip.gdb", "trip-track.gdb"}));
  EXPECT_EQ(gdbtest::read_file(card + "/in-track-2.gdb"), track);
}

TEST(RemovableMedia, Fat32) { convert_on(FAT32); }

TEST(RemovableMedia, Exfat) { convert_on(EXFAT); }

}  // namespace
}  // namespace driver

#endif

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

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
  // Its driver makes no name outside ASCII (fusefat refuses them).
  bool ascii_names;
};

// FAT32 needs 65525 clusters: 40 MiB, most of which the sparse image never
// takes on the disk.
constexpr Medium FAT32 = {
    "mkfs.fat fusefat",
    "truncate -s 40M card.img && mkfs.fat -F 32 card.img",
    "fusefat -o rw+ card.img mnt",
    true,
};

// exfat-fuse mounts block devices only.
constexpr Medium EXFAT = {
    "mkfs.exfat mount.exfat-fuse losetup",
    "truncate -s 8M card.img && mkfs.exfat card.img",
    "losetup --find --show card.img >loop && "
    "mount.exfat-fuse \"$(cat loop)\" mnt",
    false,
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

// A name's UTF-16 code units; the test's names are in the Basic
// Multilingual Plane.
std::u16string utf16(const std::string& name) {
  std::u16string units;
  for (size_t i = 0; i < name.size();) {
    const auto byte = [&](size_t at) {
      return static_cast<char16_t>(static_cast<unsigned char>(name[at]));
    };
    if (byte(i) < 0x80) {
      units += byte(i);
      i += 1;
    } else if (byte(i) < 0xE0) {
      units +=
          static_cast<char16_t>((byte(i) & 0x1F) << 6 | (byte(i + 1) & 0x3F));
      i += 2;
    } else {
      units += static_cast<char16_t>((byte(i) & 0x0F) << 12 |
                                     (byte(i + 1) & 0x3F) << 6 |
                                     (byte(i + 2) & 0x3F));
      i += 3;
    }
  }
  return units;
}

// The name with '_' for each letter outside ASCII.
std::string stand_in_for(const std::string& name) {
  std::string stand_in;
  for (char16_t unit : utf16(name)) {
    stand_in += unit < 0x80 ? static_cast<char>(unit) : '_';
  }
  return stand_in;
}

// The 13 letters of a FAT long name entry as the card holds them: UTF-16
// little endian, ended by a 0 and padded with 0xFFFF.
Bytes long_name_letters(const std::u16string& name) {
  Bytes bytes;
  for (size_t i = 0; i < 13; ++i) {
    const char16_t unit = i < name.size()    ? name[i]
                          : i == name.size() ? char16_t{0}
                                             : char16_t{0xFFFF};
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// Renames the file whose long name is `from` to `to`, of as many letters
// (13 at most), in the FAT image `image`: the long name's only entry
// (sequence byte 0x41, attribute 0x0F) holds its letters at bytes 1-10,
// 14-25 and 28-31. The short name, and the checksum made of it, stay.
// False if no such entry was found.
bool rename_in_fat_image(const std::string& image, const std::string& from,
                         const std::string& to) {
  Bytes bytes = gdbtest::read_file(image).value_or(Bytes{});
  const Bytes old_letters = long_name_letters(utf16(from));
  const Bytes new_letters = long_name_letters(utf16(to));
  constexpr size_t SLOTS[][2] = {{1, 10}, {14, 12}, {28, 4}};
  bool renamed = false;
  for (size_t entry = 0; entry + 32 <= bytes.size(); entry += 32) {
    if (bytes[entry] != 0x41 || bytes[entry + 11] != 0x0F) continue;
    Bytes letters;
    for (const auto& slot : SLOTS) {
      letters.insert(letters.end(), bytes.begin() + entry + slot[0],
                     bytes.begin() + entry + slot[0] + slot[1]);
    }
    if (letters != old_letters) continue;
    size_t at = 0;
    for (const auto& slot : SLOTS) {
      std::copy(new_letters.begin() + at, new_letters.begin() + at + slot[1],
                bytes.begin() + entry + slot[0]);
      at += slot[1];
    }
    renamed = true;
  }
  gdbtest::write_file(image, bytes);
  return renamed;
}

// Writes `files` on the mounted card, where folders and names have letters
// outside ASCII. fusefat makes no such name, though it reads and folds
// those that a card has: each is made under its stand_in_for(), renamed
// in the unmounted image, and the card is mounted again. False, the test
// failed, if that could not be done.
bool write_spelled(const ScopedTempDir& dir, const Medium& medium,
                   const std::vector<std::pair<std::string, Bytes>>& files) {
  std::set<std::string> renamed;
  for (const auto& [name, bytes] : files) {
    const std::string made = medium.ascii_names ? stand_in_for(name) : name;
    const fs::path path = fs::u8path(dir / ("mnt/" + made));
    fs::create_directories(path.parent_path());
    gdbtest::write_file(path.u8string(), bytes);
    for (const fs::path& part : fs::u8path(name)) {
      if (part.u8string() != stand_in_for(part.u8string())) {
        renamed.insert(part.u8string());
      }
    }
  }
  if (!medium.ascii_names) return true;
  EXPECT_EQ(gdbtest::shell(dir, "fusermount -u mnt || umount mnt").status, 0);
  for (const std::string& name : renamed) {
    EXPECT_TRUE(rename_in_fat_image(dir / "card.img", stand_in_for(name), name))
        << name;
  }
  const gdbtest::ShellResult again = gdbtest::shell(
      dir, std::string("{ ") + medium.mount + "; } >mount.log 2>&1");
  EXPECT_EQ(again.status, 0) << text_of(dir / "mount.log");
  EXPECT_TRUE(mounted(dir.path() / "mnt")) << text_of(dir / "mount.log");
  return !::testing::Test::HasFailure();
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

  // Letters outside ASCII are folded too: "ÉTÉ" is another spelling of
  // "été", with an inode number of its own. In place, with bytes after the
  // end record, the file is left alone. A picture that would be the input,
  // its folder spelled another way, is not written.
  Bytes short_tail = route;
  short_tail.insert(short_tail.end(), 21, 'x');
  ASSERT_EQ(gdbtest::shell(dir, "rm -f mnt/*").status, 0);
  if (!write_spelled(dir, medium,
                     {{"été.gdb", short_tail}, {"été/trip.svg", route}})) {
    return;
  }
  const gdbtest::ShellResult in_place = gdbtest::shell(
      dir, "cd mnt && \"$RTETRK\" été.gdb ÉTÉ.gdb 2>../err.txt; echo $?");
  EXPECT_EQ(in_place.stdout_text,
            std::string(text::DATA_AFTER_END_MESSAGE) + "1\n");
  EXPECT_EQ(text_of(dir / "err.txt"),
            "rtetrk: été.gdb: 21 bytes after the end record would be lost by "
            "a conversion in place; it was left alone: convert it to another "
            "name\n");
  EXPECT_EQ(gdbtest::listing(card), (std::set<std::string>{"été.gdb", "été"}));
  EXPECT_EQ(gdbtest::read_file(card + "/été.gdb"), short_tail);
  // fusefat can't give a file a name outside ASCII: the output's is not.
  const gdbtest::ShellResult drawn = gdbtest::shell(
      dir,
      "cd mnt && \"$RTETRK\" --draw été/trip.svg ÉTÉ/TRIP 2>../err.txt; "
      "echo $?");
  EXPECT_EQ(drawn.stdout_text, std::string(text::DONE_MESSAGE) +
                                   text::CANT_OPEN_OUTPUT_MESSAGE + "1\n");
  EXPECT_EQ(text_of(dir / "err.txt"),
            "rtetrk: ÉTÉ/TRIP.svg: it is the input: the picture would replace "
            "it\n");
  EXPECT_EQ(gdbtest::listing(card + "/été"),
            (std::set<std::string>{"trip.svg", "TRIP.gdb"}));
  EXPECT_EQ(gdbtest::read_file(card + "/été/trip.svg"), route);
  EXPECT_EQ(gdbtest::read_file(card + "/été/TRIP.gdb"), track);
}

TEST(RemovableMedia, Fat32) { convert_on(FAT32); }

TEST(RemovableMedia, Exfat) { convert_on(EXFAT); }

}  // namespace
}  // namespace driver

#endif

// A file named twice in a batch is converted once; a file that only has
// the identity of one met before, which the system gave it after that one
// was removed, is another file and is converted.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "driver/platform/file_system.h"
#include "support/gdb_builder.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "text/messages.h"

#ifdef __linux__
#include <unistd.h>

#include "support/shell.h"
#endif

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::ScopedTempDir;

const Bytes TRIP = gdbtest::example_file();
const Bytes TRACKS = gdbtest::example_file('m', true);

// Gives the input named `reused` the identity of the first input opened,
// as a system does that gives a removed file's inode number to a new file;
// with `remove_first`, the first is removed before.
class ReusedIdentity : public SystemFileSystem {
 public:
  ReusedIdentity(fs::path first, std::string reused, bool remove_first)
      : first_(std::move(first)),
        reused_(std::move(reused)),
        remove_first_(remove_first) {}

  std::error_code open_input(const fs::path& path, Input& input) override {
    if (path.filename() == reused_ && remove_first_) fs::remove(first_);
    const std::error_code error = SystemFileSystem::open_input(path, input);
    if (error) return error;
    if (!first_identity_ && input.identity) {
      first_identity_ = input.identity;
    } else if (first_identity_ && path.filename() == reused_) {
      input.identity = first_identity_;
    }
    return error;
  }

 private:
  const fs::path first_;
  const std::string reused_;
  const bool remove_first_;
  std::optional<FileIdentity> first_identity_;
};

TEST(BatchIdentity, AReusedIdentityIsAnotherFile) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a.gdb", TRIP);
  gdbtest::write_file(dir / "b.gdb", TRIP);
  ReusedIdentity files(dir / "a.gdb", "b.gdb", true);
  const gdbtest::RunResult r =
      gdbtest::run_tool({"--batch", dir / "a.gdb", dir / "b.gdb"}, files);
  EXPECT_EQ(r.status, text::EXIT_OK) << r.diagnostics;
  EXPECT_EQ(r.messages.find("the same file"), std::string::npos) << r.messages;
  EXPECT_EQ(gdbtest::read_file(dir / "b-track.gdb"), TRACKS);
}

#ifndef _WIN32
// The other side: the same file under a second name (a link) while the
// first still names it, unchanged, is converted once. (On Windows, where
// some file systems do not keep a file's index unique, a file is only
// taken for one named above under the same name.)
TEST(BatchIdentity, AFileStillNamedAboveIsConvertedOnce) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a.gdb", TRIP);
  std::error_code error;
  fs::create_hard_link(dir / "a.gdb", dir / "b.gdb", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  const gdbtest::RunResult r =
      gdbtest::run_tool({"--batch", dir / "a.gdb", dir / "b.gdb"});
  EXPECT_EQ(r.status, text::EXIT_OK) << r.diagnostics;
  EXPECT_NE(r.messages.find("the same file"), std::string::npos) << r.messages;
  EXPECT_FALSE(fs::exists(dir / "b-track.gdb"));
}
#endif

#ifdef __linux__
// On ext4 the inode number of a removed file goes to the next file made:
// a batch held on a FIFO between a.gdb and b.gdb, while a.gdb is removed
// and b.gdb made with its number, converts b.gdb. Needs root for the loop
// mount.
TEST(BatchIdentity, InodeNumberReusedOnExt4WhileTheBatchWaits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  const gdbtest::ShellResult r = gdbtest::shell(
      dir,
      "for tool in mkfs.ext4 mount umount mkfifo stat; do "
      "command -v $tool >/dev/null || { echo \"no $tool\"; exit 77; }; done; "
      "truncate -s 8M disk.img && mkfs.ext4 -q disk.img >/dev/null 2>&1 && "
      "mkdir mnt && mount -o loop disk.img mnt 2>/dev/null || "
      "{ echo 'the image could not be mounted'; exit 77; }; "
      "top=$PWD; trap 'cd \"$top\" && umount mnt' EXIT; cd mnt && cp ../trip.gdb a.gdb && "
      "mkfifo pipe.gdb || exit 1; "
      "\"$RTETRK\" --batch a.gdb pipe.gdb b.gdb >../out.txt 2>../err.txt & "
      "tool=$!; "
      "for i in $(seq 200); do [ -e a-track.gdb ] && break; sleep 0.05; done; "
      "number=$(stat -c %i a.gdb); rm a.gdb; cp ../trip.gdb b.gdb; "
      "[ \"$(stat -c %i b.gdb)\" = \"$number\" ] && echo reused; "
      "cat ../trip.gdb >pipe.gdb; wait $tool; echo \"status $?\"; "
      "cmp -s b-track.gdb a-track.gdb && echo converted; true");
  if (r.status == 77) GTEST_SKIP() << r.stdout_text;
  ASSERT_EQ(r.status, 0) << r.stdout_text;
  if (r.stdout_text.find("reused") == std::string::npos) {
    GTEST_SKIP() << "the file system did not reuse the inode number";
  }
  EXPECT_NE(r.stdout_text.find("status 0"), std::string::npos) << r.stdout_text;
  EXPECT_NE(r.stdout_text.find("converted"), std::string::npos)
      << r.stdout_text;
}
#endif

}  // namespace
}  // namespace driver

#include "driver/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "driver/platform.h"
#include "support/temp_dir.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::listing;
using gdbtest::ScopedTempDir;

void write_some(OutputFile& file) {
  const uint8_t bytes[] = {'n', 'e', 'w'};
  ASSERT_TRUE(file.write(bytes, sizeof bytes));
}

TEST(OutputFile, NothingAppearsUntilCommitAndCommitReplaces) {
  ScopedTempDir dir;
  std::string target = dir / "out.gdb";
  gdbtest::write_file(target, {'o', 'l', 'd'});
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read);
  // As the system keeps them: Windows knows only read-only or not.
  const fs::perms kept = fs::status(target).permissions();
  {
    OutputFile file;
    ASSERT_TRUE(file.open(target));
    EXPECT_EQ(file.mode(), OutputFile::Mode::temporary);
    write_some(file);
    EXPECT_EQ(gdbtest::read_file(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(listing(dir.path()).size(), 2u);  // the output and the temporary
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(gdbtest::read_file(target), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(fs::status(target).permissions(), kept);
  EXPECT_EQ(listing(dir.path()).size(), 1u);
}

TEST(OutputFile, AbandonedOutputLeavesThePathAsItWas) {
  ScopedTempDir dir;
  {
    OutputFile file;
    ASSERT_TRUE(file.open(dir / "absent.gdb"));
    write_some(file);
  }
  EXPECT_EQ(listing(dir.path()).size(), 0u);
}

TEST(OutputFile, FollowsASymbolicLinkToTheFileItNames) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "real");
  gdbtest::write_file(dir / "real/out.gdb", {'o'});
  if (!gdbtest::make_symlink("real/out.gdb", dir.path() / "link.gdb")) {
    GTEST_SKIP() << "no symbolic links on this system";
  }
  OutputFile file;
  ASSERT_TRUE(file.open(dir / "link.gdb"));
  write_some(file);
  ASSERT_TRUE(file.commit());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.gdb"));
  EXPECT_EQ(gdbtest::read_file(dir / "real/out.gdb"), (Bytes{'n', 'e', 'w'}));
}

TEST(OutputFile, UnusableOutputsAreRefused) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "sub");
  OutputFile directory;
  EXPECT_FALSE(directory.open(dir / "sub"));
  OutputFile missing_directory;
  EXPECT_FALSE(missing_directory.open(dir / "nowhere/out.gdb"));
  EXPECT_EQ(listing(dir.path()).size(), 1u);
  EXPECT_EQ(listing(dir.path() / "sub").size(), 0u);
}

// The system's calls, with the files that are created and removed noted.
// Where `refused` names "open" or "create", that call fails with errno set
// to `error` instead.
class NotedFiles : public SystemFileSystem {
 public:
  NotedFiles(std::string refused = "", int error = 0)
      : refused_(std::move(refused)), error_(error) {}

  std::FILE* open(const fs::path& path, const char* mode) override {
    if (refused_ == "open") return refuse();
    return SystemFileSystem::open(path, mode);
  }
  std::FILE* create_new(const fs::path& path) override {
    created.push_back(path);
    if (refused_ == "create") return refuse();
    return SystemFileSystem::create_new(path);
  }
  bool remove(const fs::path& path) override {
    removed.push_back(path);
    return SystemFileSystem::remove(path);
  }

  std::vector<fs::path> created;
  std::vector<fs::path> removed;

 private:
  std::FILE* refuse() {
    errno = error_;
    return nullptr;
  }

  const std::string refused_;
  const int error_;
};

TEST(OutputFile, TemporaryIsMadeAndRemovedThroughTheGivenFileSystem) {
  ScopedTempDir dir;
  NotedFiles abandoned_files;
  {
    OutputFile file(abandoned_files);
    ASSERT_TRUE(file.open(dir / "out.gdb"));
    write_some(file);
  }
  ASSERT_EQ(abandoned_files.created.size(), 1u);
  EXPECT_EQ(abandoned_files.created[0].parent_path(), dir.path());
  EXPECT_EQ(abandoned_files.removed, abandoned_files.created);
  EXPECT_EQ(listing(dir.path()).size(), 0u);

  // A committed temporary is renamed, not removed.
  NotedFiles committed_files;
  {
    OutputFile file(committed_files);
    ASSERT_TRUE(file.open(dir / "out.gdb"));
    write_some(file);
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(committed_files.created.size(), 1u);
  EXPECT_TRUE(committed_files.removed.empty());
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"out.gdb"});
}

TEST(OutputFile, RefusedOpenOrCreateIsTheError) {
  struct Case {
    const char* name;
    const char* refused;  // the call that fails
    int error;            // with this errno
    bool existing;        // the output exists before it is opened
  };
  const Case cases[] = {
      {"existing output not writable", "open", EACCES, true},
      {"no room for the temporary", "create", ENOSPC, false},
      {"every temporary name taken", "create", EEXIST, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.existing) gdbtest::write_file(dir / "out.gdb", {'o', 'l', 'd'});
    NotedFiles files(c.refused, c.error);
    OutputFile file(files);
    EXPECT_FALSE(file.open(dir / "out.gdb"));
    EXPECT_EQ(file.error(), std::error_code(c.error, std::generic_category()));
    EXPECT_EQ(file.mode(), OutputFile::Mode::closed);
    // A taken name is tried again under a fresh one; other failures end the
    // open.
    const std::set<fs::path> names(files.created.begin(), files.created.end());
    EXPECT_EQ(names.size(), files.created.size());
    if (c.error == EEXIST) {
      EXPECT_GT(files.created.size(), 1u);
    } else {
      EXPECT_LE(files.created.size(), 1u);
    }
    EXPECT_TRUE(files.removed.empty());
    EXPECT_EQ(listing(dir.path()).size(), c.existing ? 1u : 0u);
  }
}

}  // namespace
}  // namespace driver

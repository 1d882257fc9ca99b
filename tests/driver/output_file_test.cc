#include "driver/output_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "driver/platform/file_system.h"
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
    ASSERT_TRUE(file.open(Replace{target}));
    EXPECT_EQ(file.mode(), OutputFile::Mode::temporary);
    write_some(file);
    EXPECT_EQ(gdbtest::read_file(target), (Bytes{'o', 'l', 'd'}));
    // The output, and the temporary unless it is unnamed.
    EXPECT_LE(listing(dir.path()).size(), 2u);
    ASSERT_EQ(file.commit(), OutputFile::Commit::done);
  }
  EXPECT_EQ(gdbtest::read_file(target), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(fs::status(target).permissions(), kept);
  EXPECT_EQ(listing(dir.path()).size(), 1u);
}

TEST(OutputFile, AbandonedOutputLeavesThePathAsItWas) {
  ScopedTempDir dir;
  {
    OutputFile file;
    ASSERT_TRUE(file.open(Replace{dir / "absent.gdb"}));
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
  ASSERT_TRUE(file.open(Replace{dir / "link.gdb"}));
  write_some(file);
  ASSERT_EQ(file.commit(), OutputFile::Commit::done);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.gdb"));
  EXPECT_EQ(gdbtest::read_file(dir / "real/out.gdb"), (Bytes{'n', 'e', 'w'}));
}

TEST(OutputFile, UnusableOutputsAreRefused) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "sub");
  OutputFile directory;
  EXPECT_FALSE(directory.open(Replace{dir / "sub"}));
  OutputFile missing_directory;
  EXPECT_FALSE(missing_directory.open(Replace{dir / "nowhere/out.gdb"}));
  EXPECT_EQ(listing(dir.path()).size(), 1u);
  EXPECT_EQ(listing(dir.path() / "sub").size(), 0u);
}

// The system's calls, with the temporaries that are created and the files
// that are removed noted. Where `refused` names "open", "create",
// "attributes" (reading them) or "fstat" (what an open file says of
// itself), that call fails with `error` instead.
class NotedFiles : public SystemFileSystem {
 public:
  NotedFiles(std::string refused = "", int error = 0)
      : refused_(std::move(refused)), error_(error, std::generic_category()) {}

  std::error_code open(const Folder& folder, const fs::path& name,
                       const char* mode, std::FILE*& file) override {
    if (refused_ == "open") return error_;
    return SystemFileSystem::open(folder, name, mode, file);
  }
  std::error_code create_temporary(const Folder& folder,
                                   Temporary& temporary) override {
    ++created;
    if (refused_ == "create") return error_;
    if (std::error_code error =
            SystemFileSystem::create_temporary(folder, temporary)) {
      return error;
    }
    if (!temporary.name.empty()) named.push_back(temporary.name);
    return {};
  }
  std::error_code file_info(std::FILE* file, FileInfo& info) override {
    if (refused_ == "fstat") return error_;
    return SystemFileSystem::file_info(file, info);
  }
  using SystemFileSystem::file_info;
  std::error_code read_attributes(std::FILE* file,
                                  std::vector<Attribute>& attributes) override {
    if (refused_ == "attributes") return error_;
    return SystemFileSystem::read_attributes(file, attributes);
  }
  std::error_code link(const Folder& folder, Temporary& temporary,
                       const fs::path& name) override {
    named.push_back(name);
    return SystemFileSystem::link(folder, temporary, name);
  }
  std::error_code remove(const Folder& folder, const fs::path& name) override {
    removed.push_back(name);
    return SystemFileSystem::remove(folder, name);
  }

  int created = 0;
  std::vector<fs::path> named;  // temporaries as they got a name
  std::vector<fs::path> removed;

 private:
  const std::string refused_;
  const std::error_code error_;
};

TEST(OutputFile, TemporaryIsMadeAndRemovedThroughTheGivenFileSystem) {
  ScopedTempDir dir;
  NotedFiles abandoned_files;
  {
    OutputFile file(abandoned_files);
    ASSERT_TRUE(file.open(Replace{dir / "out.gdb"}));
    write_some(file);
  }
  EXPECT_EQ(abandoned_files.created, 1);
  // A named temporary is removed; an unnamed one goes when it is closed.
  EXPECT_EQ(abandoned_files.removed, abandoned_files.named);
  EXPECT_EQ(listing(dir.path()).size(), 0u);

  // A committed temporary is named, then renamed, not removed.
  NotedFiles committed_files;
  {
    OutputFile file(committed_files);
    ASSERT_TRUE(file.open(Replace{dir / "out.gdb"}));
    write_some(file);
    ASSERT_EQ(file.commit(), OutputFile::Commit::done);
  }
  EXPECT_EQ(committed_files.created, 1);
  EXPECT_EQ(committed_files.named.size(), 1u);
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
      // What it has beyond its contents can't be known: it is not replaced
      // without it.
      {"its attributes unreadable", "attributes", EMFILE, true},
      // Nor without knowing that the replacement has its owner.
      {"the temporary's owner unknown", "fstat", EIO, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.existing) gdbtest::write_file(dir / "out.gdb", {'o', 'l', 'd'});
    NotedFiles files(c.refused, c.error);
    OutputFile file(files);
    EXPECT_FALSE(file.open(Replace{dir / "out.gdb"}));
    EXPECT_EQ(file.error(), std::error_code(c.error, std::generic_category()));
    EXPECT_EQ(file.mode(), OutputFile::Mode::closed);
    // Nothing is removed but a temporary that was made with a name.
    EXPECT_EQ(files.removed, files.named);
    EXPECT_EQ(listing(dir.path()).size(), c.existing ? 1u : 0u);
    if (c.existing) {
      EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), (Bytes{'o', 'l', 'd'}));
    }
  }
}

// The system's calls, but a name gives no identity, as on Windows a file
// that can't be opened to ask gives none; with `open_file_error`, neither
// does an open file, which fails with it.
class NoIdentityByName : public SystemFileSystem {
 public:
  explicit NoIdentityByName(int open_file_error = 0)
      : error_(open_file_error, std::generic_category()) {}

  std::error_code file_info(const Folder& folder, const fs::path& name,
                            FileInfo& info) override {
    const std::error_code error =
        SystemFileSystem::file_info(folder, name, info);
    info.identity.reset();
    return error;
  }
  std::error_code file_info(std::FILE* file, FileInfo& info) override {
    if (error_) return error_;
    return SystemFileSystem::file_info(file, info);
  }

 private:
  const std::error_code error_;
};

// The identity of the file at `path`, as an input gets it.
std::optional<FileIdentity> identity_of(const fs::path& path) {
  Input input;
  if (FileSystem::system().open_input(path, input)) return std::nullopt;
  FileSystem::system().close_input(input);
  return input.identity;
}

// A replaced file whose name gives no identity is known by the open file,
// never taken for another file whose identity is not known either; where
// the open file can't say either, it is not replaced.
TEST(OutputFile, ReplacedFileWithoutAnIdentityIsKnownByTheOpenFile) {
  ScopedTempDir dir;
  const std::string a = dir / "a.gdb";
  const std::string b = dir / "b.gdb";
  gdbtest::write_file(a, {'o', 'l', 'd'});
  gdbtest::write_file(b, {'o', 'l', 'd'});
  const std::optional<FileIdentity> a_identity = identity_of(fs::u8path(a));
  ASSERT_TRUE(a_identity);
  {
    NoIdentityByName files;
    OutputFile file(files);
    ASSERT_TRUE(file.open(Replace{a}, a_identity, fs::u8path(a)));
    EXPECT_TRUE(file.replaces(a_identity));
    EXPECT_FALSE(file.replaces(identity_of(fs::u8path(b))));
    EXPECT_FALSE(file.replaces(std::nullopt));
    // The input converted in place, with bytes after its end record, is
    // left alone.
    EXPECT_TRUE(file.replaces_input());
    write_some(file);
    EXPECT_EQ(file.commit(3), OutputFile::Commit::left_alone);
  }
  NoIdentityByName files(EIO);
  OutputFile file(files);
  EXPECT_FALSE(file.open(Replace{b}));
  EXPECT_EQ(file.error(), std::error_code(EIO, std::generic_category()));
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"a.gdb", "b.gdb"}));
  EXPECT_EQ(gdbtest::read_file(a), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(gdbtest::read_file(b), (Bytes{'o', 'l', 'd'}));
}

#ifndef _WIN32
// The system's calls on a file system whose files all have the permissions
// it was mounted with: chmod is refused, as a FAT volume may.
class FixedPermissions : public SystemFileSystem {
 public:
  std::error_code set_mode(std::FILE*, uint32_t) override {
    ++refused;
    return std::error_code(ENOSYS, std::generic_category());
  }
  // An extended attribute's name may hold any byte but NUL.
  void apply_attributes(std::FILE*, const std::vector<Attribute>&,
                        std::vector<NotKept>& not_kept) override {
    not_kept.push_back({"attribute user.\x1B[2J\n",
                        std::error_code(ENOSYS, std::generic_category())});
  }

  int refused = 0;
};

// The umask for the scope, then the one before.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  const mode_t previous_;
};

TEST(OutputFile, RefusedModeAndAttributeAreWarningsOnlyForAReplacedFile) {
  struct Case {
    const char* name;
    bool existing;  // an output of mode 0640 exists before
    std::vector<std::string> warnings;
  };
  const std::string refused =
      std::error_code(ENOSYS, std::generic_category()).message();
  const Case cases[] = {
      // It has what the file system gives every new file.
      {"new output", false, {}},
      {"replaced file",
       true,
       {"mode 0640 of the replaced file not kept: " + refused,
        "attribute user.\\x1B[2J\\x0A of the replaced file not kept: " +
            refused}},
  };
  ScopedUmask mask(022);  // a new output's mode, 0644, is not the temporary's
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string target = dir / "out.gdb";
    if (c.existing) {
      gdbtest::write_file(target, {'o', 'l', 'd'});
      fs::permissions(target, static_cast<fs::perms>(0640));
    }
    FixedPermissions files;
    OutputFile file(files);
    ASSERT_TRUE(file.open(Replace{target}));
    write_some(file);
    EXPECT_EQ(file.commit(), OutputFile::Commit::done);
    EXPECT_EQ(files.refused, 1);
    EXPECT_EQ(file.warnings(), c.warnings);
    EXPECT_EQ(gdbtest::read_file(target), (Bytes{'n', 'e', 'w'}));
  }
}

// A new output whose open file can't say its mode is given a new file's
// all the same, not left readable by its owner alone.
TEST(OutputFile, NewOutputGetsItsModeWhenItsFileCantSayIt) {
  ScopedUmask mask(022);
  ScopedTempDir dir;
  NotedFiles files("fstat", EIO);
  OutputFile file(files);
  ASSERT_TRUE(file.open(Replace{dir / "out.gdb"}));
  write_some(file);
  ASSERT_EQ(file.commit(), OutputFile::Commit::done);
  EXPECT_EQ(fs::status(fs::path(dir / "out.gdb")).permissions(),
            static_cast<fs::perms>(0644));
}
#endif

}  // namespace
}  // namespace driver

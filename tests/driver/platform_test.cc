/*
 * Tests the platform layer through FileSystem::system(): files and temporaries under UTF-8 names,
 * and, on Windows only, file identities, the conversion of arguments and paths and the mapping of
 * system errors. Each file test follows the same order of calls: open_folder first, then open or
 * create a file inside that Folder, close the file, and close_folder last. Every call returns a
 * std::error_code, so ASSERT_FALSE and EXPECT_FALSE mean the call succeeded. Results are checked
 * on disk with gdbtest's listing and read_file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "driver/input_file.h"
#include "driver/platform/file_names.h"
#include "driver/platform/file_system.h"
#include "driver/platform/temporary_cleanup.h"
#include "driver/platform/temporary_file.h"
#include "support/access.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::ScopedTempDir;

// The names run from plain ASCII to a Latin letter with a diacritic, Cyrillic, and an emoji
// outside the Basic Multilingual Plane.
const char* const NAMES[] = {"plain.gdb", "Rückweg.gdb", "Путь.gdb",
                             "Tour 🚲.gdb"};

TEST(Platform, Utf8NamesOpenTheFilesTheySpell) {
  FileSystem& files = FileSystem::system();
  for (const char* name : NAMES) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    Folder folder;
    // The folder's path also goes through path_from_utf8, so the conversion under test is what
    // finds the folder as well as the file.
    ASSERT_FALSE(
        files.open_folder(path_from_utf8(dir.path().u8string()), folder));
    std::FILE* out = nullptr;
    ASSERT_FALSE(files.open(folder, path_from_utf8(name), "wb", out));
    EXPECT_FALSE(files.write(out, reinterpret_cast<const uint8_t*>("a\nb"), 3));
    EXPECT_FALSE(files.close(out));
    files.close_folder(folder);
    // The listing shows the name exactly as spelled and nothing else, so no temporary or mangled
    // entry was left behind.
    EXPECT_EQ(gdbtest::listing(dir.path()), std::set<std::string>{name});
    // Binary mode: no line ending was changed.
    EXPECT_EQ(gdbtest::read_file(dir / name), (Bytes{'a', '\n', 'b'}));
    // Reading the file back by the converted path confirms it is a regular file holding exactly
    // the three bytes written.
    InputFile in(path_from_utf8(dir / name));
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.regular_size(), 3u);
  }
}

// A temporary is private, has no name or a fresh hidden one, and takes the
// name it is given, replacing the file of that name.
TEST(Platform, TemporaryTakesItsPlaceUnderAnyName) {
  FileSystem& files = FileSystem::system();
  for (const char* name : NAMES) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    gdbtest::write_file(dir / name, {'o', 'l', 'd'});
    Folder folder;
    ASSERT_FALSE(
        files.open_folder(path_from_utf8(dir.path().u8string()), folder));
    {
      // Two temporaries exist at once in the same folder, so their names, if they have any, must
      // not collide.
      TemporaryFile first(files, folder), second(files, folder);
      ASSERT_FALSE(first.create());
      ASSERT_FALSE(second.create());
      // At most three entries: the old file plus up to two named temporaries, since an unnamed
      // temporary shows no entry.
      EXPECT_LE(gdbtest::listing(dir.path()).size(), 3u);
#ifndef _WIN32
      FileInfo info;
      ASSERT_FALSE(files.file_info(first.stream(), info));
      EXPECT_EQ(info.mode, 0600u);
#endif
      ASSERT_FALSE(files.write(first.stream(),
                               reinterpret_cast<const uint8_t*>("a\nb"), 3));
      // Only the first temporary is placed; the second is dropped at the end of the scope, and the
      // listing below shows it left no entry.
      ASSERT_FALSE(first.replace(path_from_utf8(name), false));
    }
    files.close_folder(folder);
    EXPECT_EQ(gdbtest::read_file(dir / name), (Bytes{'a', '\n', 'b'}));
    EXPECT_EQ(gdbtest::listing(dir.path()), std::set<std::string>{name});
  }
}

TEST(Platform, NewNameIsTakenOnlyWhereNothingHasIt) {
  FileSystem& files = FileSystem::system();
  ScopedTempDir dir;
  gdbtest::write_file(dir / "taken.gdb", {'o', 'l', 'd'});
  Folder folder;
  ASSERT_FALSE(
      files.open_folder(path_from_utf8(dir.path().u8string()), folder));
  {
    TemporaryFile temporary(files, folder);
    ASSERT_FALSE(temporary.create());
    // Unlike replace, take_name refuses a name that exists and reports file_exists, so the old
    // file keeps its contents.
    EXPECT_EQ(temporary.take_name("taken.gdb"), std::errc::file_exists);
    EXPECT_FALSE(temporary.take_name("free.gdb"));
  }
  files.close_folder(folder);
  EXPECT_EQ(gdbtest::read_file(dir / "taken.gdb"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(gdbtest::listing(dir.path()),
            (std::set<std::string>{"free.gdb", "taken.gdb"}));
}

TEST(Platform, NamedTemporaryCanBeRemovedWhileOpen) {
  // As a signal that ends the run removes it.
  ScopedTempDir dir;
  Folder folder;
  FileSystem& files = FileSystem::system();
  ASSERT_FALSE(
      files.open_folder(path_from_utf8(dir.path().u8string()), folder));
  Temporary temporary;
  ASSERT_FALSE(files.create_temporary(folder, temporary));
  // A temporary created without a name is first linked under one, so that there is an entry to
  // remove by name.
  if (temporary.name.empty()) {
    ASSERT_FALSE(files.link(folder, temporary, "R\u00fcckweg.tmp"));
  }
  // The temporary is still open here; the empty folder afterwards shows that its entry went while
  // the file stayed open.
  remove_now(folder.handle, name_for_removal(folder, temporary.name).c_str());
  files.close(temporary.file);
  files.close_folder(folder);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

#ifdef _WIN32
// A file that can't be opened to ask for its identity has none: not one
// that another such file would share, making the two one file.
TEST(Platform, FileThatCantBeAskedHasNoIdentity) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a.gdb", {'a'});
  gdbtest::write_file(dir / "b.gdb", {'b'});
  gdbtest::NoAccess a_closed(fs::u8path(dir / "a.gdb"));
  gdbtest::NoAccess b_closed(fs::u8path(dir / "b.gdb"));
  if (gdbtest::can_read(fs::u8path(dir / "a.gdb"))) {
    GTEST_SKIP() << "this user may open it all the same";
  }
  FileSystem& files = FileSystem::system();
  Folder folder;
  ASSERT_FALSE(files.open_folder(fs::u8path(dir.path().u8string()), folder));
  FileInfo a, b;
  // Both calls still succeed and report a regular file, so only the identity is missing, not the
  // whole answer.
  EXPECT_FALSE(files.file_info(folder, "a.gdb", a));
  EXPECT_FALSE(files.file_info(folder, "b.gdb", b));
  files.close_folder(folder);
  EXPECT_EQ(a.type, FileInfo::Type::regular);
  EXPECT_EQ(b.type, FileInfo::Type::regular);
  EXPECT_FALSE(a.identity);
  EXPECT_FALSE(b.identity);
}

TEST(Platform, WideArgumentsBecomeUtf8) {
  const wchar_t* const argv[] = {
      L"rtetrk", L"R\u00fcckweg", L"\u041f\u0443\u0442\u044c", L"\U0001F6B2",
      L"",       L"\xD800"};
  const std::vector<std::string> expected = {
      "rtetrk", "Rückweg",     "Путь", "🚲",
      "",       "\xEF\xBF\xBD"};  // an unpaired surrogate becomes U+FFFD
  EXPECT_EQ(utf8_arguments(6, argv), expected);
}

TEST(Platform, Utf8BecomesTheWideName) {
  EXPECT_EQ(path_from_utf8("R\xC3\xBC"
                           "ckweg")
                .native(),
            L"R\u00fcckweg");
  EXPECT_EQ(path_from_utf8("\xF0\x9F\x9A\xB2").native(), L"\U0001F6B2");
  // The byte 0xFF can't start any UTF-8 sequence, so it becomes U+FFFD while the 'a' before it is
  // kept.
  EXPECT_EQ(path_from_utf8("a\xFF").native(), L"a\uFFFD");
}

// A Windows error keeps its code and the system's own message, and compares
// equal to the portable condition that means the same.
TEST(Platform, WindowsErrorsKeepTheSystemsCodeAndMessage) {
  struct Case {
    DWORD code;
    std::errc condition;
  };
  const Case cases[] = {
      {ERROR_FILE_EXISTS, std::errc::file_exists},
      {ERROR_ALREADY_EXISTS, std::errc::file_exists},
      {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
      {ERROR_ACCESS_DENIED, std::errc::permission_denied},
      {ERROR_DISK_FULL, std::errc::no_space_on_device},
      {ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::error_code error = windows_error(c.code);
    EXPECT_EQ(error.value(), static_cast<int>(c.code));
    EXPECT_EQ(error, c.condition);
    const std::string message = error.message();
    ASSERT_FALSE(message.empty());
    // The message is checked to carry no final period, newline or carriage return.
    EXPECT_NE(message.back(), '.');
    EXPECT_NE(message.back(), '\n');
    EXPECT_EQ(message.find('\r'), std::string::npos);
  }
  // One with no portable meaning is not taken for permission denied.
  const std::error_code other = windows_error(ERROR_INVALID_NAME);
  EXPECT_NE(other, std::errc::permission_denied);
  // A code with no portable meaning keeps its own system message rather than sharing the one for
  // access denied.
  EXPECT_NE(other.message(), windows_error(ERROR_ACCESS_DENIED).message());
}
#endif

}  // namespace
}  // namespace driver

#include "driver/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "support/temp_dir.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::ScopedTempDir;

const char* const NAMES[] = {"plain.gdb", "Rückweg.gdb", "Путь.gdb",
                             "Tour 🚲.gdb"};

TEST(Platform, Utf8NamesOpenTheFilesTheySpell) {
  for (const char* name : NAMES) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    std::FILE* out = open_file(path_from_utf8(dir / name), "wb");
    ASSERT_TRUE(out);
    EXPECT_EQ(std::fwrite("a\nb", 1, 3, out), 3u);
    EXPECT_EQ(std::fclose(out), 0);
    EXPECT_EQ(gdbtest::listing(dir.path()), std::set<std::string>{name});
    // Binary mode: no line ending was changed.
    EXPECT_EQ(gdbtest::read_file(dir / name), (Bytes{'a', '\n', 'b'}));
    std::FILE* in = open_file(path_from_utf8(dir / name), "rb");
    ASSERT_TRUE(in);
    std::fclose(in);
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
    ASSERT_TRUE(files.open_folder(path_from_utf8(dir.path().string()), folder));
    Temporary first, second;
    ASSERT_TRUE(files.create_temporary(folder, first));
    ASSERT_TRUE(files.create_temporary(folder, second));
    EXPECT_TRUE(first.name.empty() || first.name != second.name);
    EXPECT_LE(gdbtest::listing(dir.path()).size(), 3u);
#ifndef _WIN32
    FileInfo info;
    ASSERT_TRUE(file_info_of(first.file, info));
    EXPECT_EQ(info.mode, 0600u);
#endif
    ASSERT_TRUE(
        files.write(first.file, reinterpret_cast<const uint8_t*>("a\nb"), 3));
    if (first.name.empty()) {
      ASSERT_TRUE(files.link(folder, first, fresh_temporary_name()));
      EXPECT_FALSE(first.name.empty());
    }
    ASSERT_TRUE(files.close(first.file));
    ASSERT_TRUE(files.close(second.file));
    if (!second.name.empty()) {
      ASSERT_TRUE(files.remove(folder, second.name));
    }
    ASSERT_TRUE(files.rename(folder, first.name, path_from_utf8(name), false));
    files.close_folder(folder);
    EXPECT_EQ(gdbtest::read_file(dir / name), (Bytes{'a', '\n', 'b'}));
    EXPECT_EQ(gdbtest::listing(dir.path()), std::set<std::string>{name});
  }
}

TEST(Platform, NamedTemporaryCanBeRemovedWhileOpen) {
  // As a signal that ends the run removes it.
  ScopedTempDir dir;
  Folder folder;
  FileSystem& files = FileSystem::system();
  ASSERT_TRUE(files.open_folder(path_from_utf8(dir.path().string()), folder));
  Temporary temporary;
  ASSERT_TRUE(files.create_temporary(folder, temporary));
  if (temporary.name.empty()) {
    ASSERT_TRUE(files.link(folder, temporary, "R\u00fcckweg.tmp"));
  }
  const fs::path signal_name =
      folder.descriptor >= 0 ? temporary.name : folder.path / temporary.name;
  remove_temporary(folder.descriptor, signal_name.c_str());
  files.close(temporary.file);
  files.close_folder(folder);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

#ifdef _WIN32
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
  EXPECT_EQ(path_from_utf8("a\xFF").native(), L"a\uFFFD");
}
#endif

}  // namespace
}  // namespace driver

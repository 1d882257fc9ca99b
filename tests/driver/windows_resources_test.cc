// rtetrk.exe's version resource and application manifest, read back from the
// built program through the system's own functions.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/tool_binary.h"

namespace {

// gdbtest::tool_binary() as a wide name.
std::wstring tool_binary() {
  // The first call, with a null buffer and a length of -1, returns the size in wide characters
  // including the terminating NUL. The second call fills a string of exactly that size.
  const std::string name = gdbtest::tool_binary();
  int size = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide.data(), size);
  wide.pop_back();  // the terminating NUL
  return wide;
}

// Each char becomes one wchar_t, so this gives the right text only for ASCII input such as the
// version string.
std::wstring widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// The project's version in the four numbers that Windows counts: "1.2" is
// 1.2.0.0.
std::string four_numbers(std::string version) {
  // A version that already has three or more dots is returned unchanged.
  int dots = 0;
  for (char c : version) dots += c == '.';
  for (; dots < 3; ++dots) version += ".0";
  return version;
}

std::string four_numbers(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) +
         "." + std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

TEST(WindowsResources, VersionIsTheProjects) {
  const std::wstring tool = tool_binary();
  DWORD ignored = 0;
  // The size is 0 when the file has no version resource. Otherwise the buffer below must be at
  // least this large for GetFileVersionInfoW.
  DWORD size = GetFileVersionInfoSizeW(tool.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(tool.c_str(), 0, size, info.data()));

  void* value = nullptr;
  UINT length = 0;
  // The root key "\\" selects the fixed VS_FIXEDFILEINFO block. The length check that follows
  // guards the cast.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(four_numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS),
            four_numbers(RTETRK_VERSION));
  EXPECT_EQ(four_numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS),
            four_numbers(RTETRK_VERSION));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  // The texts that the file's properties show, in U.S. English.
  auto text = [&](const wchar_t* name) {
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* string = nullptr;
    UINT characters = 0;
    // A missing key and an empty value both give an empty string, so the FileDescription check
    // fails in either case.
    if (!VerQueryValueW(info.data(), key.c_str(), &string, &characters) ||
        characters == 0) {
      return std::wstring();
    }
    // The value is taken up to its NUL terminator, not by the returned character count.
    return std::wstring(static_cast<const wchar_t*>(string));
  };
  EXPECT_EQ(text(L"ProductName"), L"rtetrk");
  EXPECT_EQ(text(L"FileVersion"), widen(RTETRK_VERSION));
  EXPECT_EQ(text(L"ProductVersion"), widen(RTETRK_VERSION));
  EXPECT_EQ(text(L"OriginalFilename"), L"rtetrk.exe");
  EXPECT_NE(text(L"FileDescription"), L"");
  EXPECT_NE(text(L"LegalCopyright").find(L"MIT"), std::wstring::npos);
}

TEST(WindowsResources, ManifestIsLongPathAwareAndRunsAsInvoker) {
  // Loading as a data file maps the resources without running the program's code.
  HMODULE module =
      LoadLibraryExW(tool_binary().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // The manifest that Windows reads when it starts a program.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1),
                              MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
  // The manifest stays empty if finding, loading or locking the resource fails, so the single
  // assertion below covers every step.
  std::string manifest;
  if (found) {
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data) {
      manifest.assign(static_cast<const char*>(data),
                      SizeofResource(module, found));
    }
  }
  // The library is freed only after the bytes are copied into manifest, because the pointer from
  // LockResource points into the loaded module.
  FreeLibrary(module);
  ASSERT_FALSE(manifest.empty()) << "no manifest";

  // Each pattern is a regular expression searched anywhere in the manifest, so text around the
  // matched part can vary freely.
  auto has = [&](const std::string& pattern) {
    return std::regex_search(manifest, std::regex(pattern));
  };
  EXPECT_TRUE(
      has("<longPathAware\\s+xmlns=\"http://schemas\\.microsoft\\.com/"
          "SMI/2016/WindowsSettings\"\\s*>\\s*true\\s*</longPathAware>"));
  EXPECT_TRUE(has("<requestedExecutionLevel\\s+level=\"asInvoker\""));
  // The dots of the four-number version are escaped so that each one matches only a literal dot.
  EXPECT_TRUE(has("<assemblyIdentity[^>]*\\sversion=\"" +
                  std::regex_replace(four_numbers(RTETRK_VERSION),
                                     std::regex("\\."), "\\.") +
                  "\""));
  // Windows Vista, 7, 8, 8.1, and 10 and 11.
  for (const char* id : {"e2011457-1546-43c5-a5fe-008deee3d3f0",
                         "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                         "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    // Each id must appear wrapped in braces inside a supportedOS Id attribute.
    EXPECT_TRUE(has(std::string("<supportedOS\\s+Id=\"\\{") + id + "\\}\""))
        << id;
  }
}

}  // namespace

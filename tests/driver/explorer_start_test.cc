#include "driver/platform/explorer_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/platform/console.h"

#endif

namespace driver {
namespace {

// The facts of a drop on the program in Explorer, or a double-click: a
// console of its own, whether conhost or Windows Terminal shows it (no fact
// is of its window), Explorer as the parent.
StartFacts drop() {
  StartFacts facts;
  facts.processes_on_console = 1;
  facts.stdin_is_console = true;
  facts.stdout_is_console = true;
  facts.interactive_window_station = true;
  facts.parent_found = true;
  facts.parent_created_before_us = true;
  facts.parent_subsystem = SUBSYSTEM_WINDOWS_GUI;
  return facts;
}

TEST(ExplorerStart, OnlyADesktopProgramsStartOnAConsoleOfItsOwnCounts) {
  struct Case {
    const char* start;
    void (*change)(StartFacts&);
    bool explorer;
  };
  const Case cases[] = {
      {"dropped in Explorer", [](StartFacts&) {}, true},
      // cmd's `start` gives it a console of its own, but cmd is its parent.
      {"by a console program",
       [](StartFacts& f) { f.parent_subsystem = SUBSYSTEM_WINDOWS_CONSOLE; },
       false},
      {"in the console of cmd, PowerShell or a terminal's shell",
       [](StartFacts& f) { f.processes_on_console = 2; }, false},
      {"without a console", [](StartFacts& f) { f.processes_on_console = 0; },
       false},
      {"with standard input redirected",
       [](StartFacts& f) { f.stdin_is_console = false; }, false},
      {"with standard output redirected",
       [](StartFacts& f) { f.stdout_is_console = false; }, false},
      {"in a service's session",
       [](StartFacts& f) { f.interactive_window_station = false; }, false},
      {"by a parent that has ended",
       [](StartFacts& f) { f.parent_found = false; }, false},
      {"by a parent whose id a later desktop program took",
       [](StartFacts& f) { f.parent_created_before_us = false; }, false},
      {"by a parent whose image can't be read",
       [](StartFacts& f) { f.parent_subsystem = 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    StartFacts facts = drop();
    c.change(facts);
    EXPECT_EQ(is_explorer_start(facts), c.explorer);
  }
}

// The headers of an image as a linker writes them: the MS-DOS header with
// the PE header's offset, the signature, the file header and an optional
// header of `optional_size` bytes with its magic and the subsystem at 68,
// followed by other bytes (a short optional header has the subsystem
// outside it).
std::vector<uint8_t> image(uint32_t pe_offset, uint16_t magic,
                           uint16_t optional_size, uint16_t subsystem) {
  std::vector<uint8_t> bytes(pe_offset + 24 + 240, 0xCC);
  auto put = [&](size_t at, uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes[at + i] = (value >> (8 * i)) & 0xFF;
  };
  bytes[0] = 'M';
  bytes[1] = 'Z';
  put(0x3C, pe_offset, 4);
  put(pe_offset, 'P' | 'E' << 8, 4);
  put(pe_offset + 4, 0x8664, 2);  // the machine, x64
  put(pe_offset + 20, optional_size, 2);
  put(pe_offset + 24, magic, 2);
  put(pe_offset + 24 + 68, subsystem, 2);
  return bytes;
}

std::optional<uint16_t> subsystem_of(const std::vector<uint8_t>& bytes) {
  return pe_subsystem(bytes.data(), bytes.size());
}

TEST(ExplorerStart, SubsystemIsReadFromTheImagesHeaders) {
  EXPECT_EQ(subsystem_of(image(0x80, 0x20B, 240, 2)), 2);  // PE32+
  EXPECT_EQ(subsystem_of(image(0x80, 0x10B, 224, 3)), 3);  // PE32
  EXPECT_EQ(subsystem_of(image(0x40, 0x20B, 240, 3)), 3);
  EXPECT_EQ(subsystem_of(image(0x1000, 0x20B, 70, 2)), 2);
  // The header's bytes end with the field.
  std::vector<uint8_t> cut = image(0x80, 0x20B, 240, 2);
  cut.resize(0x80 + 24 + 70);
  EXPECT_EQ(subsystem_of(cut), 2);
}

TEST(ExplorerStart, NoSubsystemWhereTheBytesAreNoImagesHeaders) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> no_mz = image(0x80, 0x20B, 240, 2);
  no_mz[0] = 'X';
  std::vector<uint8_t> no_signature = image(0x80, 0x20B, 240, 2);
  no_signature[0x80 + 2] = 'X';
  std::vector<uint8_t> offset_past_the_end = image(0x80, 0x20B, 240, 2);
  offset_past_the_end[0x3C + 3] = 0xFF;
  std::vector<uint8_t> cut_in_the_field = image(0x80, 0x20B, 240, 2);
  cut_in_the_field.resize(0x80 + 24 + 69);
  std::vector<uint8_t> cut_in_the_dos_header = image(0x80, 0x20B, 240, 2);
  cut_in_the_dos_header.resize(0x3E);
  const Case cases[] = {
      {"nothing", {}},
      {"no MZ", no_mz},
      {"no PE signature", no_signature},
      {"the PE header's offset past the end", offset_past_the_end},
      {"cut in the subsystem field", cut_in_the_field},
      {"cut in the MS-DOS header", cut_in_the_dos_header},
      {"a ROM image's magic", image(0x80, 0x107, 240, 2)},
      {"an optional header that ends before the field",
       image(0x80, 0x20B, 68, 2)},
      {"no optional header (an object file)", image(0x80, 0x20B, 0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(subsystem_of(c.bytes), std::nullopt);
  }
}

#ifdef _WIN32
namespace fs = std::filesystem;

// The headers of a program on disk, as the parent's image is read.
std::optional<uint16_t> subsystem_of_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(4096);
  in.read(reinterpret_cast<char*>(bytes.data()),
          static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return subsystem_of(bytes);
}

fs::path system_folder() {
  wchar_t folder[MAX_PATH];
  const UINT size = GetSystemDirectoryW(folder, MAX_PATH);
  return fs::path(std::wstring(folder, size));
}

fs::path own_image() {
  std::wstring name(32768, L'\0');
  name.resize(GetModuleFileNameW(nullptr, name.data(),
                                 static_cast<DWORD>(name.size())));
  return name;
}

TEST(ExplorerStart, SystemProgramsAreOfTheirSubsystem) {
  // The tests are a console program; Notepad and Explorer are not.
  EXPECT_EQ(subsystem_of_file(own_image()), SUBSYSTEM_WINDOWS_CONSOLE);
  EXPECT_EQ(subsystem_of_file(system_folder() / "cmd.exe"),
            SUBSYSTEM_WINDOWS_CONSOLE);
  EXPECT_EQ(subsystem_of_file(system_folder() / "notepad.exe"),
            SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(subsystem_of_file(system_folder().parent_path() / "explorer.exe"),
            SUBSYSTEM_WINDOWS_GUI);
}

// A program started by the tests, suspended so that it shows nothing, has
// the tests for its parent, a console program created before it.
TEST(ExplorerStart, ParentIsFoundWithItsCreationAndSubsystem) {
  EXPECT_EQ(process_subsystem(GetCurrentProcessId()),
            SUBSYSTEM_WINDOWS_CONSOLE);
  std::wstring command_line =
      L"\"" + (system_folder() / "notepad.exe").wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  ASSERT_TRUE(CreateProcessW(nullptr, command_line.data(), nullptr, nullptr,
                             FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                             &startup, &child));
  EXPECT_EQ(process_subsystem(child.dwProcessId), SUBSYSTEM_WINDOWS_GUI);
  StartFacts facts;
  find_parent(child.dwProcessId, facts);
  EXPECT_TRUE(facts.parent_found);
  EXPECT_TRUE(facts.parent_created_before_us);
  EXPECT_EQ(facts.parent_subsystem, SUBSYSTEM_WINDOWS_CONSOLE);
  TerminateProcess(child.hProcess, 0);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  // Once it has ended, it has no parent to find.
  StartFacts ended;
  find_parent(child.dwProcessId, ended);
  EXPECT_FALSE(ended.parent_found);
}

#endif

}  // namespace
}  // namespace driver

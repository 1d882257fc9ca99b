// File names: the command line's arguments, the separators and last
// component of a path, and the wildcards that Windows leaves to programs.
//
// Inside the tool, file names are UTF-8 strings. On Windows, where the
// system's own names are UTF-16, they are converted to wide names before a
// file is opened: the narrow file functions there go through a code page
// and lose every character outside it. Elsewhere a name's bytes are used
// unchanged.
//
// What both systems share is in file_names.cc; each system's own in
// file_names_posix.cc or file_names_windows.cc.

#ifndef RTETRK_DRIVER_PLATFORM_FILE_NAMES_H_
#define RTETRK_DRIVER_PLATFORM_FILE_NAMES_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// '/', and on Windows also '\\'.
bool is_path_separator(char c);

// Where the last component of the path `name` begins: after its last
// separator, or on Windows after the colon of a drive with no separator
// after it ("C:trip.gdb", as C:*.gdb expands, names trip.gdb in drive C's
// current folder).
size_t last_component(std::string_view name);

// The path named by a UTF-8 file name. On Windows an invalid sequence
// becomes U+FFFD.
std::filesystem::path path_from_utf8(const std::string& name);

// A file named on the command line, once its wildcards are expanded.
struct InputName {
  std::string name;        // UTF-8
  bool unmatched = false;  // a pattern that matched no file
};

// The names of a batch or a listing, in order. On Windows, whose shells
// pass wildcards on as they are, a name with '*' or '?' in its last
// component is a pattern: it is replaced by the regular files of its
// folder whose long names it matches without regard to case, sorted by
// name, each file once however many patterns match it; a pattern that
// matches nothing is kept, marked unmatched. Elsewhere the shell has
// expanded them, and the names are returned as they are.
std::vector<InputName> expand_wildcards(const std::vector<std::string>& names);

#ifdef _WIN32
// The UTF-16 text of UTF-8 text. An invalid sequence becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view text);

// The UTF-8 text of UTF-16 text. An unpaired surrogate becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);

// The wide command line arguments of wmain, converted to UTF-8.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);

// Whether `name` matches `pattern`, in which '*' stands for any run of
// characters and '?' for any one; without regard to case, as the file
// system compares names.
bool matches_pattern(const std::wstring& pattern, const std::wstring& name);
#endif

}  // namespace driver

#endif  // RTETRK_DRIVER_PLATFORM_FILE_NAMES_H_

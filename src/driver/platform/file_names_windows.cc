// File names on Windows, where names are UTF-16 and the shells pass
// wildcards on as they are.

#include <windows.h>

#include <algorithm>
#include <set>

#include "driver/platform/file_names.h"

namespace driver {

namespace {

// The text in capitals, as the file system folds names to compare them.
std::wstring folded(std::wstring text) {
  if (!text.empty()) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  }
  return text;
}

// The names of the regular files in the folder `prefix` names (empty for
// the current folder) that `pattern` matches, sorted by name without
// regard to case. Every long name is listed and matched here: the system's
// own matching would also match short 8.3 names.
std::vector<std::wstring> matching_files(const std::wstring& prefix,
                                         const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const std::wstring search = prefix + L"*";
  HANDLE handle = FindFirstFileExW(search.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (matches_pattern(pattern, found.cFileName)) {
      names.push_back(found.cFileName);
    }
  } while (FindNextFileW(handle, &found));
  FindClose(handle);
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) {
              return CompareStringOrdinal(a.data(), static_cast<int>(a.size()),
                                          b.data(), static_cast<int>(b.size()),
                                          TRUE) == CSTR_LESS_THAN;
            });
  return names;
}

}  // namespace

std::wstring wide_from_utf8(std::string_view text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

std::string utf8_from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                 static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      text.data(), size, nullptr, nullptr);
  return text;
}

std::filesystem::path path_from_utf8(const std::string& name) {
  return std::filesystem::path(wide_from_utf8(name));
}

std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_wide(argv[i]));
  return arguments;
}

bool matches_pattern(const std::wstring& pattern, const std::wstring& name) {
  const std::wstring p = folded(pattern);
  const std::wstring s = folded(name);
  // Greedy, going back to the last '*' on a mismatch.
  size_t pi = 0, si = 0;
  size_t star = std::wstring::npos, resume = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == L'?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == L'*') {
      star = pi++;
      resume = si;
    } else if (star != std::wstring::npos) {
      pi = star + 1;
      si = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

std::vector<InputName> expand_wildcards(const std::vector<std::string>& names) {
  std::vector<InputName> inputs;
  std::set<std::wstring> taken;  // matched files, folded
  for (const std::string& name : names) {
    const size_t at = last_component(name);
    const std::wstring pattern =
        wide_from_utf8(std::string_view(name).substr(at));
    if (pattern.find_first_of(L"*?") == std::wstring::npos) {
      inputs.push_back({name});
      continue;
    }
    const std::wstring prefix =
        wide_from_utf8(std::string_view(name).substr(0, at));
    const std::vector<std::wstring> matches = matching_files(prefix, pattern);
    if (matches.empty()) inputs.push_back({name, true});
    for (const std::wstring& match : matches) {
      const std::wstring path = prefix + match;
      if (!taken.insert(folded(path)).second) continue;
      inputs.push_back({utf8_from_wide(path)});
    }
  }
  return inputs;
}

}  // namespace driver

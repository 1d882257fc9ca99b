// What both systems share of file names.

#include "driver/platform/file_names.h"

namespace driver {

bool is_path_separator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

size_t last_component(std::string_view name) {
  size_t at = name.size();
  while (at != 0 && !is_path_separator(name[at - 1])) --at;
#ifdef _WIN32
  if (at == 0 && name.size() >= 2 && name[1] == ':') at = 2;
#endif
  return at;
}

}  // namespace driver

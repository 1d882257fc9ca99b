// File names on POSIX systems: a name's bytes are the system's own, and the
// shell has expanded the wildcards.

#include "driver/platform/file_names.h"

namespace driver {

std::filesystem::path path_from_utf8(const std::string& name) {
  return std::filesystem::path(name);
}

std::vector<InputName> expand_wildcards(const std::vector<std::string>& names) {
  std::vector<InputName> inputs;
  for (const std::string& name : names) inputs.push_back({name});
  return inputs;
}

}  // namespace driver

/*
 * Derives the names that a batch and --draw give their outputs. batch_output() splits an input
 * path into the output's folder and a stem taken from its last component. batch_file_name() and
 * batch_output_name() then join the stem, the suffix, a "-N" for choices past the first, and the
 * extension. picture_name() and picture_policy() put ".svg" in place of an output's extension,
 * keeping a Replace policy as a Replace of that name.
 */
#include "driver/batch_names.h"

#include "driver/command_line.h"
#include "driver/platform/file_names.h"

namespace driver {

NewIn batch_output(const std::string& input, const std::string& out_dir) {
  const size_t at = last_component(input);
  NewIn output;
  if (out_dir.empty()) {
    // With no folder given, the output goes in the part of the input path before its last
    // component, so folder plus file name forms a whole path.
    output.folder = input.substr(0, at);
  } else if (is_path_separator(out_dir.back())) {
    output.folder = out_dir;
  } else {
#ifdef _WIN32
    output.folder = out_dir + '\\';
#else
    output.folder = out_dir + '/';
#endif
  }
  output.stem = input.substr(at);
  const size_t dot = output.stem.rfind('.');
  if (dot != std::string::npos && dot != 0) output.stem.erase(dot);
  return output;
}

std::string batch_file_name(std::string_view stem, uint32_t number) {
  return batch_file_name(NewIn{"", std::string(stem)}, number);
}

std::string batch_file_name(const NewIn& output, uint32_t number) {
  std::string name = output.stem + output.suffix;
  // Both 0 and 1 give the plain name; for example, 3 on stem "trip" gives "trip", the suffix,
  // "-3", then the extension.
  if (number > 1) name += "-" + std::to_string(number);
  return name + output.extension;
}

std::string batch_output_name(const NewIn& output, uint32_t number) {
  return output.folder + batch_file_name(output, number);
}

namespace {

constexpr char PICTURE_EXTENSION[] = ".svg";

// Where the extension of `name` begins: at the last '.' of its last
// component, unless that is its first character; else its end.
size_t extension_start(const std::string& name) {
  const size_t at = last_component(name);
  const size_t dot = name.rfind('.');
  // The check dot <= at also rejects a '.' in the folder part: for "my.maps/trip" the dot lies
  // before the last component, so ".svg" is appended to the whole name.
  return dot == std::string::npos || dot <= at ? name.size() : dot;
}

}  // namespace

std::string picture_name(const std::string& output) {
  return output.substr(0, extension_start(output)) + PICTURE_EXTENSION;
}

OutputPolicy picture_policy(const OutputPolicy& policy,
                            const std::string& output) {
  if (std::holds_alternative<Replace>(policy)) {
    return Replace{picture_name(output)};
  }
  const size_t at = last_component(output);
  NewIn picture;
  picture.folder = output.substr(0, at);
  // The stem stops before the extension, so "out/trip.gdb" gives the pictures trip.svg, then
  // trip-2.svg.
  picture.stem = output.substr(at, extension_start(output) - at);
  picture.suffix.clear();
  picture.extension = PICTURE_EXTENSION;
  return picture;
}

std::string batch_output_name(const std::string& input,
                              const std::string& out_dir, uint32_t number) {
  return batch_output_name(batch_output(input, out_dir), number);
}

}  // namespace driver

#include "driver/batch_names.h"

#include "driver/command_line.h"
#include "driver/platform/file_names.h"

namespace driver {

NewIn batch_output(const std::string& input, const std::string& out_dir) {
  const size_t at = last_component(input);
  NewIn output;
  if (out_dir.empty()) {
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
  std::string name(stem);
  name += "-track";
  if (number > 1) name += "-" + std::to_string(number);
  return name + DEFAULT_EXTENSION;
}

std::string batch_output_name(const NewIn& output, uint32_t number) {
  return output.folder + batch_file_name(output.stem, number);
}

std::string batch_output_name(const std::string& input,
                              const std::string& out_dir, uint32_t number) {
  return batch_output_name(batch_output(input, out_dir), number);
}

}  // namespace driver

/*
 * Turns argv into a CommandLine in two steps. One pass sorts the arguments into options and file
 * names, and then the pieces are checked together to choose a request. Every rejection goes
 * through usage_error(), which keeps the usage_error request and stores the problem text, while a
 * plain default CommandLine means nothing was asked. Options set flags or TrackOptions fields as
 * they come. The long-route mode, the choice between batch and list, and the resolution of file
 * names are decided only after every argument has been seen, so the order of the options does not
 * matter.
 */
#include "driver/command_line.h"

#include <optional>
#include <string_view>
#include <vector>

#include "driver/batch_names.h"
#include "driver/platform/file_names.h"
#include "text/messages.h"

namespace driver {

namespace {

CommandLine usage_error(std::string problem) {
  CommandLine command_line;
  command_line.problem = std::move(problem);
  return command_line;
}

// A whole number in decimal digits from `low` to `high`; nothing otherwise.
std::optional<uint32_t> parse_number(std::string_view text, uint32_t low,
                                     uint32_t high) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking against high after each digit keeps the uint64_t from overflowing: high fits in 32
    // bits, so value * 10 + 9 stays far below 2^64 before it is rejected.
    if (value > high) return std::nullopt;
  }
  // Leading zeros are accepted: "007" with low 1 gives 7.
  if (value < low) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Whether two names are the same but for the case of ASCII letters, as a
// file system that ignores case sees them.
bool same_but_for_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv,
                               bool every_name_an_input) {
  // With no arguments the default is returned: a usage_error request with an empty problem, which
  // stands for nothing given at all.
  if (argc <= 1) return CommandLine{};

  CommandLine result;
  convert::TrackOptions& options = result.options;
  bool split = false;
  bool simplify = false;
  bool list = false;
  bool batch = false;
  std::optional<std::string_view> out_dir;
  std::vector<std::string> files;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
#ifdef _WIN32
    if (!options_ended && argument == "/?") {
      result.request = Request::help;
      return result;
    }
#endif
    // A lone "-" is a file name, and so is every argument after "--".
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      files.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    // A long option, with its value if it was given after '='.
    std::string_view name = argument;
    std::optional<std::string_view> value;
    size_t equals = argument.find('=');
    // Only long options are split at '='. For "-q=1" the whole argument is the name, which matches
    // no option and is reported as unknown.
    if (argument.compare(0, 2, "--") == 0 && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }

    // Help and version return at once, so any later arguments, even bad ones, are never checked.
    if (name == "-h" || name == "--help" || name == "--version") {
      if (value) return usage_error(text::option_takes_no_value(name));
      result.request = name == "--version" ? Request::version : Request::help;
      return result;
    }

    const bool takes_value = name == "--max-points" || name == "--out-dir";
    if (takes_value && !value) {
      if (i + 1 == argc) return usage_error(text::option_needs_value(name));
      // The next argument is taken as the value even if it begins with '-': "--out-dir --split"
      // names a folder called "--split".
      value = argv[++i];
    }
    if (name == "--out-dir") {
      if (value->empty()) return usage_error(text::empty_folder_name());
      out_dir = value;
      continue;
    }
    if (name == "--max-points") {
      std::optional<uint32_t> capacity = parse_number(
          *value, convert::MIN_TRACK_CAPACITY, convert::MAX_TRACK_CAPACITY);
      if (!capacity) {
        return usage_error(text::option_value_out_of_range(
            name, convert::MIN_TRACK_CAPACITY, convert::MAX_TRACK_CAPACITY,
            *value));
      }
      options.capacity = *capacity;
      continue;
    }
    // A flag given twice is simply set again; duplicates are not refused.
    bool* flag = name == "--split"                     ? &split
                 : name == "--simplify"                ? &simplify
                 : name == "--keep-routes"             ? &options.keep_routes
                 : name == "--list"                    ? &list
                 : name == "--batch"                   ? &batch
                 : name == "--draw"                    ? &result.draw
                 : name == "-q" || name == "--quiet"   ? &result.quiet
                 : name == "-v" || name == "--verbose" ? &result.verbose
                                                       : nullptr;
    if (!flag) return usage_error(text::unknown_option(name));
    if (value) return usage_error(text::option_takes_no_value(name));
    *flag = true;
  }

  if (split && simplify) {
    return usage_error(
        text::options_exclude_each_other("--split", "--simplify"));
  }
  for (const std::string& file : files) {
    if (file.empty()) return usage_error(text::empty_file_name());
  }
  // --split and --simplify were refused together above, so at most one applies; with neither, long
  // routes are cut.
  options.long_route = split      ? convert::LongRoute::split
                       : simplify ? convert::LongRoute::simplify
                                  : convert::LongRoute::cut;
  // A shortcut that lists lists the files dropped on it.
  if (every_name_an_input && !list) batch = true;
  if (list && batch) {
    return usage_error(text::options_exclude_each_other("--batch", "--list"));
  }
  if (list && result.draw) {
    return usage_error(text::options_exclude_each_other("--draw", "--list"));
  }
  // One file with neither --list nor --batch is a batch of one. Two files make a conversion, and
  // any other count is an error below.
  if (list || batch || files.size() == 1) {
    // Started from Explorer with no file: nothing was asked for.
    if (files.empty() && every_name_an_input) return CommandLine{};
    if (files.empty()) {
      return usage_error(list ? text::nothing_to_list()
                              : text::option_needs_files("--batch"));
    }
    if (list && out_dir) return usage_error(text::out_dir_needs_batch());
    result.request = list ? Request::list : Request::batch;
    for (const std::string& file : files) {
      result.inputs.push_back(resolve_file_name(file));
    }
    if (out_dir) result.out_dir = *out_dir;
    return result;
  }
  // --out-dir applies only to a batch, so it is refused here for a two-file conversion, as it is
  // above for --list.
  if (out_dir) return usage_error(text::out_dir_needs_batch());
  if (files.size() != 2) {
    return usage_error(text::wrong_number_of_files(files.size()));
  }
  // This is checked on the raw argument, before resolve_file_name() could turn "out/" into
  // "out/.gdb".
  if (is_path_separator(files[1].back())) {
    return usage_error(text::names_a_folder(files[1]));
  }
  result.request = Request::convert;
  result.inputs = {resolve_file_name(files[0])};
  result.output = resolve_file_name(files[1]);
  // The names are compared without case because a file system that ignores case would put the
  // picture over the output: the output "out.SVG" gives the picture "out.svg".
  if (result.draw &&
      same_but_for_case(picture_name(result.output), result.output)) {
    return usage_error(text::picture_is_output(result.output));
  }
  return result;
}

std::string resolve_file_name(const std::string& argument) {
  // Any '.' counts, even one in a folder part; dot_only_in_folder() reports that case.
  if (argument.find('.') != std::string::npos) return argument;
  return argument + DEFAULT_EXTENSION;
}

bool dot_only_in_folder(std::string_view name) {
  const std::string_view last = name.substr(last_component(name));
  // An empty last component, from a name that ends in a separator, does not count as such a case.
  return !last.empty() && last.find('.') == std::string_view::npos &&
         name.find('.') != std::string_view::npos;
}

}  // namespace driver

// The command line: options and an input and an output file name.
//
//   rtetrk [options] infile[.gdb] outfile[.gdb]
//   rtetrk --batch [--out-dir DIR] [options] file[.gdb]...
//   rtetrk [--out-dir DIR] [options] file[.gdb]
//   rtetrk --list [options] file[.gdb]...
//
// One file name alone is a batch of one. On Windows, "/?" asks for the
// help, as it does of the system's own tools.
//
// Options may stand before, between or after the file names; "--" ends
// them, so that a file name may begin with '-'. A long option's value
// follows as the next argument or after '='.

#ifndef RTETRK_DRIVER_COMMAND_LINE_H_
#define RTETRK_DRIVER_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "convert/track_options.h"

namespace driver {

constexpr char DEFAULT_EXTENSION[] = ".gdb";

// What the command line asks for.
enum class Request {
  convert,
  batch,
  list,
  help,
  version,
  usage_error,
};

struct CommandLine {
  Request request = Request::usage_error;
  // The files named, resolved: for convert its input, for batch and list
  // every file.
  std::vector<std::string> inputs;
  std::string output;  // for convert, resolved
  // For batch: where the outputs go; empty for beside each input.
  std::string out_dir;
  convert::TrackOptions options;  // set for convert and list
  bool quiet = false;
  // A line for each route and each file on standard error; with a listing,
  // names in full and each route's counts.
  bool verbose = false;
  // For convert and batch: each conversion also writes a picture of its
  // routes beside its output (picture_policy()).
  bool draw = false;
  // For a usage error, the line that names the problem (with its '\n');
  // empty when no argument was given at all, or, started from Explorer, no
  // file name.
  std::string problem;
};

// An empty file name is a usage error, and so is an output name that ends
// in a path separator: it names a folder, not a file; and with --draw, an
// output whose picture would have its name (out.svg).
// With `every_name_an_input` (a start from Explorer, whose names are the
// files dropped on the tool), every command line that names files is a
// batch, as if it held --batch, unless it holds --list; one that names none
// asks for nothing.
CommandLine parse_command_line(int argc, const char* const* argv,
                               bool every_name_an_input = false);

// The argument with ".gdb" appended when it holds no '.' anywhere (directory
// names included); otherwise the argument unchanged.
std::string resolve_file_name(const std::string& argument);

// Whether `name` holds a '.' only in its folder part ("./trip",
// "my.maps/trip"): resolve_file_name() leaves it as it is, though its last
// component has no '.' and reads as a name without ".gdb".
bool dot_only_in_folder(std::string_view name);

}  // namespace driver

#endif  // RTETRK_DRIVER_COMMAND_LINE_H_

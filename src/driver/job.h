// A job: one input, and what becomes of its output.
//
// The command line becomes a list of jobs, run one after the other. A
// conversion's output either replaces a named file (the two-name form) or
// is a new file in a folder, named for its input, that replaces nothing (a
// batch, the one-name form, a start from Explorer). A listing has no
// output.

#ifndef RTETRK_DRIVER_JOB_H_
#define RTETRK_DRIVER_JOB_H_

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "driver/command_line.h"
#include "driver/platform/file_system.h"

namespace driver {

// The output is the file `path` (UTF-8), replaced if it exists.
struct Replace {
  std::string path;
};

// The output is a new file in `folder` (UTF-8; empty for the current
// folder, else ending in a separator) named <stem>-track.gdb, or
// <stem>-track-2.gdb and so on where that name is taken (batch_names.h).
// A picture's (--draw) is <stem>.svg, then <stem>-2.svg and so on: its
// `suffix` is empty and its `extension` ".svg".
struct NewIn {
  std::string folder;
  std::string stem;
  std::string suffix = "-track";
  std::string extension = DEFAULT_EXTENSION;
};

using OutputPolicy = std::variant<Replace, NewIn>;

struct Job {
  std::string input;       // UTF-8
  bool unmatched = false;  // a wildcard pattern that matched no file
  std::optional<OutputPolicy> output;  // none for a listing
};

// What a run is given besides its command line and its streams.
struct Environment {
  // The calls with which the files of a conversion are read and written.
  FileSystem* file_system = &FileSystem::system();
  // Standard output is a terminal, read by a person rather than a script:
  // the limit message is printed once for each cut route rather than once
  // for each link point dropped.
  bool terminal = false;
  // Standard error is a terminal: a person reads there what each file
  // became.
  bool error_terminal = false;
  // Standard output and standard error are one terminal: with -v, the lines
  // for each route take the place of the limit messages there.
  bool same_terminal = false;
  // Started from Explorer (Windows): every name given is an input, a start
  // with none shows what the tool does, and either waits at the end for
  // Enter to be pressed on `keyboard` so that the window stays open.
  bool explorer_start = false;
  std::istream* keyboard = nullptr;
};

// The jobs of a command line that asks to convert, to convert a batch or
// to list: one for each input, its wildcards expanded first, so that no
// output of the run is one of its inputs.
std::vector<Job> jobs_of(const CommandLine& command_line);

// Runs each job in turn, each guarded (a job that throws fails alone), and
// reports each the same way: a batch's line that names its input and
// output, the conversion's messages, then its closing or failure message
// on `out` and its diagnostics on `err`; a listing's rows, or its failure
// named. Quiet, a job that succeeds prints nothing. Returns the exit
// status: that of the last job that failed, 0 if none did.
int run_jobs(const std::vector<Job>& jobs, const CommandLine& command_line,
             std::ostream& out, std::ostream& err,
             const Environment& environment);

}  // namespace driver

#endif  // RTETRK_DRIVER_JOB_H_

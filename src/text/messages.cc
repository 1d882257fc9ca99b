/*
 * Maps how a run ended to what it prints on standard output and to its exit status, and builds the
 * help text and the one-line problems of a usage error. outcome_of() folds a conversion's Status
 * into an Outcome, report_of() gives each Outcome its fixed message and exit code, and
 * failure_message() joins that message with an optional file name and, for an unexpected error,
 * the reason. Arguments and file names are shown through printable_name(), and through quoted()
 * where they appear in quotes. The usage-problem and batch functions each return one line ending
 * in '\n'.
 */
#include "text/messages.h"

#include "convert/track_options.h"
#include "text/count.h"
#include "text/utf8.h"

namespace text {

namespace {

// The help's last line: where to read more. Windows has no man; its zip
// holds the manual page as plain text beside rtetrk.exe.
#ifdef _WIN32
constexpr char MORE_TO_READ[] =
    "The README and rtetrk.txt beside rtetrk.exe say more.\n";
#else
// On systems other than Windows, the help's last line points to the manual page through man.
constexpr char MORE_TO_READ[] =
    "The README and the manual page (man rtetrk) say more.\n";
#endif

// An argument in quotes, made safe to print: a usage error may quote
// anything that was typed or passed.
std::string quoted(std::string_view text) {
  // Single quotes around the printable form: --max-points gives '--max-points'.
  return "'" + printable_name(text) + "'";
}

}  // namespace

// truncated_or_corrupt and track_too_long both report as one outcome, so a script sees the same
// message and exit status 1 for either.
Outcome outcome_of(convert::Status status) {
  using convert::Status;
  switch (status) {
    case Status::ok:
      return Outcome::ok;
    case Status::not_gdb:
      return Outcome::not_gdb;
    case Status::truncated_or_corrupt:
    case Status::track_too_long:
      return Outcome::truncated_or_corrupt;
    case Status::read_error:
      return Outcome::read_error;
    case Status::write_error:
      return Outcome::write_error;
    case Status::out_of_memory:
      return Outcome::out_of_memory;
  }
  // A status value outside the listed cases ends as unexpected_error rather than leaving the
  // function without a return value.
  return Outcome::unexpected_error;
}

// Each outcome except ok and usage_error exits with EXIT_FAILED (1). ok gives 0 and usage_error
// gives 2.
Report report_of(Outcome outcome) {
  switch (outcome) {
    case Outcome::ok:
      return {DONE_MESSAGE, EXIT_OK};
    case Outcome::usage_error:
      return {USAGE_MESSAGE, EXIT_USAGE};
    case Outcome::cant_open_input:
      return {CANT_OPEN_INPUT_MESSAGE, EXIT_FAILED};
    case Outcome::cant_open_output:
      return {CANT_OPEN_OUTPUT_MESSAGE, EXIT_FAILED};
    case Outcome::not_gdb:
      return {NOT_GDB_MESSAGE, EXIT_FAILED};
    case Outcome::truncated_or_corrupt:
      return {TRUNCATED_MESSAGE, EXIT_FAILED};
    case Outcome::read_error:
      return {CANT_READ_INPUT_MESSAGE, EXIT_FAILED};
    case Outcome::write_error:
      return {CANT_WRITE_OUTPUT_MESSAGE, EXIT_FAILED};
    case Outcome::data_after_end:
      return {DATA_AFTER_END_MESSAGE, EXIT_FAILED};
    case Outcome::out_of_memory:
      return {OUT_OF_MEMORY_MESSAGE, EXIT_FAILED};
    case Outcome::unexpected_error:
      return {UNEXPECTED_ERROR_MESSAGE, EXIT_FAILED};
  }
  // This fallback matches the unexpected_error case, for a value outside the enumerators.
  return {UNEXPECTED_ERROR_MESSAGE, EXIT_FAILED};
}

std::string failure_message(Outcome outcome, std::string_view why,
                            std::string_view name, bool named) {
  // With `named` false, `name` is ignored and the line starts with the message itself.
  std::string text;
  if (named) text = printable_name(name) + ": ";
  text += report_of(outcome).message;
  // Only UNEXPECTED_ERROR_MESSAGE lacks its own line end, so only it takes `why` and a '\n'. Named
  // "trip.gdb" with `why` "disk gone", it gives "trip.gdb: Unexpected error: disk gone\n". For
  // every other outcome, `why` is dropped.
  if (outcome == Outcome::unexpected_error) text.append(why) += '\n';
  return text;
}

std::string version_line() {
  // RTETRK_VERSION must be something that joins onto a std::string, such as a string literal.
  return std::string(VERSION_PREFIX) + RTETRK_VERSION + "\n";
}

// The track capacity's bounds and default come from convert's constants through number(), so the
// help follows them. The adjacent literals are joined at compile time, and the + operators take
// over where the first number is added. MORE_TO_READ is always the last line.
std::string help_options() {
  return "       rtetrk --batch [--out-dir DIR] [options] file[.gdb]...\n"
         "       rtetrk [--out-dir DIR] [options] file[.gdb]\n"
         "       rtetrk --list [options] file[.gdb]...\n"
         "Converts the routes of a GDB file into tracks that follow their"
         " paths; every\n"
         "other record is copied unchanged.\n"
         "A file name with no '.' anywhere gets \".gdb\" added: trip means"
         " trip.gdb;\n"
         "./trip and my.maps/trip, with a '.' in a folder, are used as they"
         " are.\n"
         "\n"
         "Options:\n"
         "  --batch         convert each file named to NAME-track.gdb beside"
         " it; a name\n"
         "                  that is taken is never replaced: NAME-track-2.gdb,"
         " -3, ...\n"
         "  --out-dir DIR   with --batch or one file name: put the outputs in"
         " DIR\n"
         "  --max-points N  a track holds at most N positions, from " +
         number(convert::MIN_TRACK_CAPACITY) + " to " +
         number(convert::MAX_TRACK_CAPACITY) +
         "\n"
         "                  (default " +
         number(convert::DEFAULT_TRACK_CAPACITY) +
         ")\n"
         "  --split         a route with more positions than a track holds"
         " becomes\n"
         "                  several connected tracks\n"
         "  --simplify      a route with more positions than a track holds"
         " becomes\n"
         "                  one track that stays close to its path: the ends"
         " and the\n"
         "                  positions where route points begin stay, the"
         " others are\n"
         "                  chosen so that no removed position lies far from"
         " the line\n"
         "  --keep-routes   keep each route and put its tracks after it\n"
         "  --draw          also write a picture of each route and its"
         " tracks beside each\n"
         "                  output, with .svg in place of its extension:"
         " out.svg,\n"
         "                  NAME-track.svg\n"
         "  --list          list each file's records and what a conversion"
         " makes of\n"
         "                  each route; nothing is written\n"
         "  -q, --quiet     print nothing about a run that succeeds, warnings"
         " included;\n"
         "                  a failure is always reported\n"
         "  -v, --verbose   on standard error, a line for each route (what"
         " became of it)\n"
         "                  and a summary of each file; with --list, in the"
         " listing,\n"
         "                  names in full and each route's counts\n"
         "  -h, --help      print this help and exit (on Windows also /?)\n"
         "  --version       print the version and exit\n"
         "  --              end the options; a file name may then begin with"
         " '-'\n"
         "\n"
         "One file name alone is a batch of one. With two names, an existing"
         " output is\n"
         "replaced without asking; convert many files with --batch. There is"
         " no standard\n"
         "input or output stream: '-' is a file called -.gdb.\n"
         "On Windows, --batch, --list and one file name take wildcards (*.gdb),"
         " and files\n"
         "dropped on rtetrk.exe are converted as with --batch.\n"
         "Messages go to standard output, details and warnings to standard"
         " error.\n" +
         MORE_TO_READ;
}

std::string option_takes_no_value(std::string_view option) {
  return "Option " + quoted(option) + " takes no value\n";
}

std::string option_needs_value(std::string_view option) {
  return "Option " + quoted(option) + " needs a value\n";
}

std::string option_value_out_of_range(std::string_view option, uint32_t low,
                                      uint32_t high, std::string_view value) {
  // Both bounds and the rejected value are shown, the value quoted like the option, so an empty
  // value appears as ''.
  return "Option " + quoted(option) + " takes a whole number from " +
         number(low) + " to " + number(high) + ", not " + quoted(value) + "\n";
}

std::string unknown_option(std::string_view option) {
  return "Unknown option " + quoted(option) + "\n";
}

std::string options_exclude_each_other(std::string_view first,
                                       std::string_view second) {
  return "Options " + quoted(first) + " and " + quoted(second) +
         " exclude each other\n";
}

std::string wrong_number_of_files(size_t found) {
  // `found` is the count of file names seen, and 3 gives "found 3". number() is used, not
  // count_of(), so there is no noun to agree.
  return "Expected two file names, found " + number(found) + "\n";
}

// Shares option_needs_files()'s wording, naming '--list'.
std::string nothing_to_list() { return option_needs_files("--list"); }

std::string option_needs_files(std::string_view option) {
  return "Option " + quoted(option) + " needs at least one file name\n";
}

std::string out_dir_needs_batch() {
  // The text is fixed, because it names only options, not anything that was typed.
  return "Option '--out-dir' needs '--batch' or a single file name\n";
}

std::string not_a_folder(std::string_view name) {
  return quoted(name) + " is not a folder\n";
}

std::string folder_not_reached(std::string_view name, bool link,
                               std::error_code error) {
  // `link` picks which of two sentences comes before the system's message.
  return quoted(name) +
         (link ? " is a symbolic link that can't be followed: "
               : " can't be used as a folder: ") +
         error.message() + "\n";
}

std::string batch_line(std::string_view input, std::string_view output,
                       std::string_view picture) {
  // An empty output means the file failed before its output was named, so only the input and a
  // colon are printed.
  if (output.empty()) return printable_name(input) + ":\n";
  std::string line = printable_name(input) + " -> " + printable_name(output);
  // The picture is added only when one was named, as in "a.gdb -> a-track.gdb, picture
  // a-track.svg".
  if (!picture.empty()) line += ", picture " + printable_name(picture);
  return line + "\n";
}

std::string same_file_line(std::string_view input, std::string_view first) {
  // When the same name was typed twice, the line says "named above"; otherwise it names the
  // earlier spelling that led to the same file.
  if (input == first) {
    return printable_name(input) + ": named above, not converted again\n";
  }
  return printable_name(input) + ": the same file as " + printable_name(first) +
         " above, not converted again\n";
}

// The empty argument is written as '' directly, without quoted().
std::string empty_file_name() { return "Expected a file name, found ''\n"; }

std::string empty_folder_name() { return "Expected a folder name, found ''\n"; }

std::string names_a_folder(std::string_view name) {
  return quoted(name) + " names a folder, not a file\n";
}

std::string picture_is_output(std::string_view name) {
  // Names the output that the picture would have overwritten.
  return "Option '--draw' would write the picture over the output " +
         quoted(name) + "\n";
}

}  // namespace text

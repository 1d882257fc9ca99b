/*
 * Turns each conversion outcome into the message and exit status that report it, and builds the
 * texts that explain a command line's mistakes. Each of those texts is a whole line ending in a
 * newline, with the option or value at fault wrapped in single quotes by quoted().
 */
#include "driver/messages.h"

#include "convert/track_builder.h"

namespace driver {

namespace {

// Adds no escaping, so a quote inside the text shows as it is.
std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

Report report_of(convert::Outcome outcome) {
  using convert::Outcome;
  // Only a conversion that succeeded gives EXIT_OK; a usage error has its own status, and every
  // other outcome gives EXIT_FAILED.
  switch (outcome) {
    case Outcome::converted:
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
    case Outcome::out_of_memory:
      return {OUT_OF_MEMORY_MESSAGE, EXIT_FAILED};
    // A track whose length cannot be framed comes from a route name of
    // nearly 4 GiB: the input is reported as unusable.
    case Outcome::track_too_long:
      return {TRUNCATED_MESSAGE, EXIT_FAILED};
    case Outcome::unexpected_error:
      return {UNEXPECTED_ERROR_MESSAGE, EXIT_FAILED};
  }
  // An enum can hold a value outside its enumerators, and the switch returns nothing for one; such
  // a value gets the unexpected-error report, so every path still returns.
  return {UNEXPECTED_ERROR_MESSAGE, EXIT_FAILED};
}

std::string help_options() {
  // Built at each call from the track capacity constants, so the range and default shown follow
  // their values.
  return "  --max-points N  keep at most N positions in a track, from " +
         std::to_string(convert::MIN_TRACK_CAPACITY) + " to " +
         std::to_string(convert::MAX_TRACK_CAPACITY) + " (default " +
         std::to_string(convert::MAX_TRACK_POINTS) +
         ")\n"
         "  --split         make a longer route into several connected tracks\n"
         "  --simplify      make a longer route into one track that keeps its"
         " shape\n"
         "  --keep-routes   keep each route and put its tracks after it\n"
         "  -h, --help      print this help and exit\n"
         "  --version       print the version and exit\n"
         "  --              end the options; a file name may then begin with"
         " '-'\n";
}

std::string option_takes_no_value(std::string_view option) {
  return "Option " + quoted(option) + " takes no value\n";
}

std::string option_needs_value(std::string_view option) {
  return "Option " + quoted(option) + " needs a value\n";
}

std::string option_value_out_of_range(std::string_view option, uint32_t low,
                                      uint32_t high, std::string_view value) {
  // With a low of 2, a high of 5 and the value abc, this gives: Option '--max-points' takes a
  // whole number from 2 to 5, not 'abc'.
  return "Option " + quoted(option) + " takes a whole number from " +
         std::to_string(low) + " to " + std::to_string(high) + ", not " +
         quoted(value) + "\n";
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
  // Three names given give "Expected two file names, found 3".
  return "Expected two file names, found " + std::to_string(found) + "\n";
}

std::string nothing_to_list() {
  return "Option '--list' needs at least one file name\n";
}

std::string empty_file_name() { return "Expected a file name, found ''\n"; }

std::string names_a_folder(std::string_view name) {
  return quoted(name) + " names a folder, not a file\n";
}

}  // namespace driver

/*
 * These tests drive the command-line parser through resolve_file_name, dot_only_in_folder and
 * parse_command_line, mostly from tables that pair arguments with the expected CommandLine fields.
 * parse puts the tool's name in front, so each row lists only the user's arguments. shown turns a
 * row's arguments into a SCOPED_TRACE label, so a failure names the row that caused it. Accepted
 * rows check a conversion's single input, output and options, Refused rows check the exact problem
 * text, and batch rows check every input and the out_dir.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driver {
namespace {

// ".gdb" is added only when the last path component has no dot. A dot in a folder, as in
// "my.maps/trip", also leaves the name alone, and so does a trailing dot, as in "trip.". The empty
// name becomes ".gdb".
TEST(CommandLine, GdbIsAddedOnlyToNamesWithoutADot) {
  const std::pair<const char*, const char*> cases[] = {
      {"trip", "trip.gdb"},
      {"trip.dat", "trip.dat"},
      {"out.gdb", "out.gdb"},
      {"my.maps/trip", "my.maps/trip"},
      {"maps/trip", "maps/trip.gdb"},
      {"trip.", "trip."},
      {"", ".gdb"},
  };
  for (const auto& [argument, resolved] : cases) {
    EXPECT_EQ(resolve_file_name(argument), resolved) << argument;
  }
}

// A '.' in a folder alone keeps ".gdb" from being added, though the last
// component reads as a name without it.
TEST(CommandLine, DotOnlyInFolderIsToldFromADotInTheName) {
  // Only on Windows is a backslash a separator. So ".\\trip" has its dot in a folder there, but
  // elsewhere it is one component that holds a dot. "./.hidden" and "my.maps/" are false because
  // their last component has a dot or is empty.
  const std::pair<const char*, bool> cases[] = {
      {"./trip", true},     {"my.maps/trip", true},
      {"../trip", true},    {"a/./b/trip", true},
      {"trip", false},      {"maps/trip", false},
      {"trip.gdb", false},  {"my.maps/trip.gdb", false},
      {"./.hidden", false}, {"my.maps/", false},
      {"..", false},        {"", false},
#ifdef _WIN32
      {".\\trip", true},    {"my.maps\\trip", true},
#else
      {".\\trip", false},
#endif
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(dot_only_in_folder(name), expected) << name;
    // Such a name is used as it is.
    if (expected) {
      EXPECT_EQ(resolve_file_name(name), name);
    }
  }
}

using convert::LongRoute;

CommandLine parse(const std::vector<const char*>& arguments) {
  // The vector owns only pointers to string literals, so argv.data() stays valid for the whole
  // call.
  std::vector<const char*> argv = {"rtetrk"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

std::string shown(const std::vector<const char*>& arguments) {
  std::string text;
  // Each argument is followed by one space, so an empty argument shows as a double space in the
  // trace.
  for (const char* argument : arguments) text += std::string(argument) + " ";
  return text;
}

// A command line that asks for something; for a conversion, with the
// files and options it asks for.
struct Accepted {
  // Fields are set in order by aggregate initialisation, so a row that sets long_route must also
  // spell out capacity before it.
  std::vector<const char*> arguments;  // after the tool's name
  Request request;
  std::string input = "";
  std::string output = "";
  uint32_t capacity = convert::DEFAULT_TRACK_CAPACITY;
  LongRoute long_route = LongRoute::cut;
  bool keep_routes = false;
};

TEST(CommandLine, TableOfAcceptedCommandLines) {
  // From these rows: a later --max-points wins (5 then 6 gives 6), and leading zeros are allowed
  // ("0002" gives 2). After "--", every argument is a name, so "--split" becomes the output
  // "--split.gdb". A lone "-" is a name, and --help or --version wins over file names anywhere
  // before "--".
  const Accepted cases[] = {
      {{"trip", "out"}, Request::convert, "trip.gdb", "out.gdb"},
      {{"--max-points", "4", "trip", "out"},
       Request::convert,
       "trip.gdb",
       "out.gdb",
       4},
      {{"trip", "--max-points=1000000", "out"},
       Request::convert,
       "trip.gdb",
       "out.gdb",
       1000000},
      {{"trip", "out", "--max-points", "0002", "--split"},
       Request::convert,
       "trip.gdb",
       "out.gdb",
       2,
       LongRoute::split},
      {{"--simplify", "--keep-routes", "a.gdb", "b.gdb"},
       Request::convert,
       "a.gdb",
       "b.gdb",
       10000,
       LongRoute::simplify,
       true},
      {{"--max-points", "5", "--max-points", "6", "a.x", "b.y"},
       Request::convert,
       "a.x",
       "b.y",
       6},
      {{"--", "-trip", "--split"},
       Request::convert,
       "-trip.gdb",
       "--split.gdb"},
      {{"-", "out"}, Request::convert, "-.gdb", "out.gdb"},
      {{"--keep-routes", "--", "a", "b"},
       Request::convert,
       "a.gdb",
       "b.gdb",
       10000,
       LongRoute::cut,
       true},
      {{"-h"}, Request::help},
      {{"trip", "out", "--help"}, Request::help},
      {{"--version", "x"}, Request::version},
      {{"--", "--help", "b"}, Request::convert, "--help.gdb", "b.gdb"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    CommandLine parsed = parse(c.arguments);
    // ASSERT_EQ returns from the whole test, so the rows after a wrong request go unchecked. Help
    // and version rows check only the request.
    ASSERT_EQ(parsed.request, c.request);
    if (c.request == Request::convert) {
      // A conversion always carries exactly one input.
      EXPECT_EQ(parsed.inputs, std::vector<std::string>{c.input});
      EXPECT_EQ(parsed.output, c.output);
      EXPECT_EQ(parsed.options.capacity, c.capacity);
      EXPECT_EQ(parsed.options.long_route, c.long_route);
      EXPECT_EQ(parsed.options.keep_routes, c.keep_routes);
    }
  }
}

// A command line that is a usage error, with the line that names its
// problem.
struct Refused {
  std::vector<const char*> arguments;  // after the tool's name
  std::string problem;
};

TEST(CommandLine, TableOfUsageErrors) {
  // No arguments at all is a usage error with an empty problem. Bytes outside printable ASCII are
  // echoed as \xNN escapes, and a trailing slash is refused as a folder.
  const Refused cases[] = {
      {{}, ""},
      {{"--batch"}, "Option '--batch' needs at least one file name\n"},
      {{"--batch", "--list", "a"},
       "Options '--batch' and '--list' exclude each other\n"},
      {{"--out-dir", "d", "a", "b"},
       "Option '--out-dir' needs '--batch' or a single file name\n"},
      {{"--out-dir", "d", "--list", "a"},
       "Option '--out-dir' needs '--batch' or a single file name\n"},
      {{"a", "--out-dir"}, "Option '--out-dir' needs a value\n"},
      {{"--out-dir=", "a"}, "Expected a folder name, found ''\n"},
      {{"--batch", "--out-dir", "", "a"}, "Expected a folder name, found ''\n"},
      {{"a", ""}, "Expected a file name, found ''\n"},
      {{"a", "b", "c"}, "Expected two file names, found 3\n"},
      {{"--split"}, "Expected two file names, found 0\n"},
      {{"--bogus", "a", "b"}, "Unknown option '--bogus'\n"},
      {{"-x", "a", "b"}, "Unknown option '-x'\n"},
      {{"-\xC2\x9B", "a", "b"}, "Unknown option '-\\xC2\\x9B'\n"},
      {{"a", "b\x7F/"}, "'b\\x7F/' names a folder, not a file\n"},
      {{"--split=yes", "a", "b"}, "Option '--split' takes no value\n"},
      {{"--help=1"}, "Option '--help' takes no value\n"},
      {{"a", "b", "--max-points"}, "Option '--max-points' needs a value\n"},
      {{"--split", "--simplify", "a", "b"},
       "Options '--split' and '--simplify' exclude each other\n"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    CommandLine parsed = parse(c.arguments);
    ASSERT_EQ(parsed.request, Request::usage_error);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

TEST(CommandLine, BatchesTakeEveryNameAsAnInput) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> inputs;
    std::string out_dir;
  };
  // A single name without --batch is already a batch, and --out-dir is allowed there. With
  // --batch, every name is an input, and options may come after names.
  const Case cases[] = {
      {{"trip"}, {"trip.gdb"}, ""},
      {{"--split", "trip.dat"}, {"trip.dat"}, ""},
      {{"--out-dir", "d", "trip"}, {"trip.gdb"}, "d"},
      {{"--batch", "a", "b"}, {"a.gdb", "b.gdb"}, ""},
      {{"a", "--batch", "b", "c.x", "--out-dir=o"},
       {"a.gdb", "b.gdb", "c.x"},
       "o"},
      {{"--batch", "--", "-a"}, {"-a.gdb"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    CommandLine parsed = parse(c.arguments);
    ASSERT_EQ(parsed.request, Request::batch);
    EXPECT_EQ(parsed.inputs, c.inputs);
    EXPECT_EQ(parsed.out_dir, c.out_dir);
  }
  // Started from Explorer, two names are two inputs; no name is no batch.
  std::vector<const char*> argv = {"rtetrk", "--simplify", "a", "b"};
  // argc of 4 covers the whole vector.
  CommandLine dropped = parse_command_line(4, argv.data(), true);
  EXPECT_EQ(dropped.request, Request::batch);
  EXPECT_EQ(dropped.inputs, (std::vector<std::string>{"a.gdb", "b.gdb"}));
  EXPECT_EQ(dropped.options.long_route, LongRoute::simplify);
  // With argc of 2 the parser sees only "--simplify", so the names are left out.
  EXPECT_EQ(parse_command_line(2, argv.data(), true).request,
            Request::usage_error);
  std::vector<const char*> listing = {"rtetrk", "--list", "a"};
  // --list still beats the batch that this mode would otherwise make.
  EXPECT_EQ(parse_command_line(3, listing.data(), true).request, Request::list);
}

TEST(CommandLine, SlashQuestionMarkIsHelpOnWindowsOnly) {
  CommandLine parsed = parse({"/?"});
#ifdef _WIN32
  EXPECT_EQ(parsed.request, Request::help);
  EXPECT_EQ(parse({"a", "/?", "b"}).request, Request::help);
  // After "--", "/?" is a name even on Windows.
  EXPECT_EQ(parse({"--", "/?"}).request, Request::batch);
#else
  EXPECT_EQ(parsed.request, Request::batch);
  EXPECT_EQ(parsed.inputs, (std::vector<std::string>{"/?.gdb"}));
#endif
}

TEST(CommandLine, MaxPointsTakesOnlyAWholeNumberFromTwoToAMillion) {
  // Each value is tried both as a separate argument and joined after '='. The empty value
  // therefore also covers "--max-points=" with nothing after it.
  for (const char* value : {"0", "1", "1000001", "99999999999999999999", "",
                            "-5", "+5", "5x", " 5", "1e3", "4.0"}) {
    for (bool joined : {false, true}) {
      std::string option = std::string("--max-points=") + value;
      std::vector<const char*> argv = {"rtetrk", "a", "b"};
      if (joined) {
        // option outlives the parse call within this iteration, so its c_str() stays valid.
        argv.push_back(option.c_str());
      } else {
        argv.push_back("--max-points");
        argv.push_back(value);
      }
      CommandLine parsed =
          parse_command_line(static_cast<int>(argv.size()), argv.data());
      EXPECT_EQ(parsed.request, Request::usage_error) << value;
      // The refused value is echoed exactly as given, with no trimming.
      EXPECT_EQ(parsed.problem,
                std::string("Option '--max-points' takes a whole number from "
                            "2 to 1000000, not '") +
                    value + "'\n");
    }
  }
}

}  // namespace
}  // namespace driver

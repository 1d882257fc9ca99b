// The manual page and the README document the built tool: the options that
// its --help lists and the messages that it prints.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tool_binary.h"
#include "text/messages.h"

namespace driver {
namespace {

using Words = std::set<std::string>;

using gdbtest::tool_binary;

// The lines of a file, without their line ends (LF or CR LF).
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  EXPECT_TRUE(in) << "can't read " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string replace_all(std::string text, const std::string& from,
                        const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The words of `text` that begin with '-', without a comma after them: the
// options that an option list's entry names ("-h, --help", "--max-points N").
Words option_words(const std::string& text) {
  Words words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    if (!word.empty() && word.back() == ',') word.pop_back();
    if (word.size() > 1 && word[0] == '-') words.insert(word);
  }
  return words;
}

// The options that `rtetrk --help` lists: on each indented line that begins
// with '-', those named before the two spaces that start the description.
Words help_options() {
  gdbtest::ScopedTempDir dir;
  gdbtest::ProcessResult r =
      gdbtest::run_program(tool_binary(), {"--help"}, dir.path());
  EXPECT_EQ(r.status, text::EXIT_OK);
  Words options;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(' ');
    if (start == 0 || start == std::string::npos || line[start] != '-') {
      continue;
    }
    Words named = option_words(line.substr(start, line.find("  ", start)));
    options.insert(named.begin(), named.end());
  }
  // Reading the list went right at least this far.
  EXPECT_TRUE(options.count("-h") && options.count("--help"))
      << "options read from --help: " << ::testing::PrintToString(options);
  return options;
}

// A line of man(7) source as the reader sees its words: without a macro's
// name and argument quotes, with dashes, quotes and spaces unescaped and font
// changes dropped.
std::string man_text(std::string line) {
  if (!line.empty() && line[0] == '.') {
    size_t space = line.find(' ');
    line = space == std::string::npos ? "" : line.substr(space + 1);
    line = replace_all(line, "\"", "");
  }
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP", "\\&"}) {
    line = replace_all(line, font, "");
  }
  line = replace_all(line, "\\-", "-");
  line = replace_all(line, "\\(aq", "'");
  line = replace_all(line, "\\(lq", "\"");
  line = replace_all(line, "\\(rq", "\"");
  line = replace_all(line, "\\~", " ");
  return line;
}

// The tags of a man page section's .TP paragraphs (the line after each
// .TP), as text.
std::vector<std::string> man_tags(const std::string& section) {
  std::vector<std::string> lines = read_lines(RTETRK_MAN_PAGE);
  std::vector<std::string> tags;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".SH", 0) == 0) {
      inside = man_text(lines[i]) == section;
    } else if (inside && lines[i] == ".TP" && i + 1 < lines.size()) {
      tags.push_back(man_text(lines[i + 1]));
    }
  }
  EXPECT_FALSE(tags.empty()) << "no section " << section << " with .TP tags";
  return tags;
}

// The code spans in the first column of the table under a README heading.
std::vector<std::vector<std::string>> readme_first_column(
    const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  bool inside = false;
  for (const std::string& line : read_lines(RTETRK_README)) {
    if (line.rfind("#", 0) == 0) {
      inside = line == heading;
    } else if (inside && line.rfind("|", 0) == 0) {
      std::string cell = line.substr(1, line.find('|', 1) - 1);
      std::vector<std::string> spans;
      for (size_t open = cell.find('`'); open != std::string::npos;) {
        size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        spans.push_back(cell.substr(open + 1, close - open - 1));
        open = cell.find('`', close + 1);
      }
      if (!spans.empty()) rows.push_back(spans);
    }
  }
  EXPECT_FALSE(rows.empty()) << "no table under " << heading;
  return rows;
}

// Every message that the tool prints in full, without its line end.
// UNEXPECTED_ERROR_MESSAGE is left out: it only begins a line, for a failure
// that no other message describes.
Words printed_messages() {
  Words messages;
  for (std::string message :
       {text::DONE_MESSAGE, text::ROUTE_POINT_LIMIT_MESSAGE,
        text::USAGE_MESSAGE, text::CANT_OPEN_INPUT_MESSAGE,
        text::CANT_OPEN_OUTPUT_MESSAGE, text::NOT_GDB_MESSAGE,
        text::TRUNCATED_MESSAGE, text::CANT_READ_INPUT_MESSAGE,
        text::OUT_OF_MEMORY_MESSAGE, text::CANT_WRITE_OUTPUT_MESSAGE,
        text::DATA_AFTER_END_MESSAGE}) {
    messages.insert(message.substr(0, message.find('\n')));
  }
  return messages;
}

TEST(Documentation, ManPageOptionsAreTheHelpsOptions) {
  Words documented;
  for (const std::string& tag : man_tags("OPTIONS")) {
    Words named = option_words(tag);
    EXPECT_FALSE(named.empty()) << "a tag that names no option: " << tag;
    documented.insert(named.begin(), named.end());
  }
  EXPECT_EQ(documented, help_options());
}

TEST(Documentation, ReadmeOptionsAreTheHelpsOptions) {
  Words documented;
  for (const std::vector<std::string>& spans :
       readme_first_column("## Options")) {
    for (const std::string& span : spans) {
      Words named = option_words(span);
      documented.insert(named.begin(), named.end());
    }
  }
  EXPECT_EQ(documented, help_options());
}

// --help ends with where to read more, and what it names is there: on
// Windows, which has no man, the manual page as plain text beside the
// program (where the build, and the zip, put it); elsewhere the manual page.
TEST(Documentation, HelpNamesTheManualThatIsThere) {
  gdbtest::ScopedTempDir dir;
  gdbtest::ProcessResult r =
      gdbtest::run_program(tool_binary(), {"--help"}, dir.path());
  ASSERT_EQ(r.status, text::EXIT_OK);
  std::string help = r.output;
  while (!help.empty() && (help.back() == '\n' || help.back() == '\r')) {
    help.pop_back();
  }
  const std::string last = help.substr(help.rfind('\n') + 1);
#ifdef _WIN32
  EXPECT_EQ(last, "The README and rtetrk.txt beside rtetrk.exe say more.");
  const std::string text =
      (std::filesystem::u8path(tool_binary()).parent_path() / "rtetrk.txt")
          .u8string();
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(text)))
      << text << " is missing: the build makes it with mandoc and col";
  // The page laid out as text: its NAME line, no overstrikes left of bold
  // or underlined words, and the version that the build filled in.
  bool name = false;
  bool version = false;
  for (const std::string& line : read_lines(text)) {
    EXPECT_EQ(line.find('\b'), std::string::npos) << line;
    name = name || line ==
                       "       rtetrk - convert the routes in a GDB file "
                       "into tracks";
    version = version ||
              line.rfind(std::string("rtetrk ") + RTETRK_VERSION + " ", 0) == 0;
  }
  EXPECT_TRUE(name) << "no NAME line in " << text;
  EXPECT_TRUE(version) << "no version in " << text;
#else
  EXPECT_EQ(last, "The README and the manual page (man rtetrk) say more.");
#endif
}

TEST(Documentation, ManPageAndReadmeListEveryMessage) {
  Words man_page;
  for (const std::string& tag : man_tags("DIAGNOSTICS")) man_page.insert(tag);
  EXPECT_EQ(man_page, printed_messages());

  Words readme;
  for (const std::vector<std::string>& spans :
       readme_first_column("## Messages and exit statuses")) {
    readme.insert(spans[0]);
  }
  EXPECT_EQ(readme, printed_messages());
}

}  // namespace
}  // namespace driver

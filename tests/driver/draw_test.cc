// --draw: a picture beside each output, written as the output was.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "driver/batch_names.h"
#include "driver/platform/file_system.h"
#include "support/picture_examples.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using gdbtest::Bytes;
using gdbtest::listing;
using gdbtest::run_tool;
using gdbtest::ScopedTempDir;
using Result = gdbtest::RunResult;

const Bytes TRIP = gdbtest::example_file();
const Bytes TRACKS = gdbtest::example_file('m', true);
const Bytes NOT_GDB = {'n', 'o', 't', ' ', 'g', 'd', 'b'};

// Whether the file at `path` holds an SVG document.
bool is_picture(const std::string& path) {
  const std::optional<Bytes> bytes = gdbtest::read_file(path);
  if (!bytes) return false;
  const std::string text(bytes->begin(), bytes->end());
  return text.rfind("<?xml", 0) == 0 &&
         text.find("</svg>") != std::string::npos;
}

fs::perms permissions(const std::string& path) {
  return fs::status(fs::u8path(path)).permissions();
}

TEST(Draw, PictureNamesTakeTheOutputsInPlaceOfItsExtension) {
  struct Case {
    std::string output;
    std::string picture;
  };
  const Case cases[] = {
      {"out.gdb", "out.svg"},
      {"trip-track-2.gdb", "trip-track-2.svg"},
      {"trip.2024-track.gdb", "trip.2024-track.svg"},
      {"out.dat", "out.svg"},
      {"my.maps/out", "my.maps/out.svg"},  // a '.' only in the folder
      {"a/.hidden", "a/.hidden.svg"},      // a '.' that begins the name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture_name(c.output), c.picture) << c.output;
  }
}

// The two-name form replaces a picture as it replaces the output, and
// prints what it prints without --draw.
TEST(Draw, TwoNameFormReplacesThePicture) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  gdbtest::write_file(dir / "out.svg", NOT_GDB);
#ifndef _WIN32
  fs::permissions(fs::u8path(dir / "out.svg"),
                  fs::perms::owner_read | fs::perms::owner_write);
#endif
  Result r = run_tool({"--draw", dir / "trip", dir / "out"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages, text::DONE_MESSAGE);
  EXPECT_EQ(r.diagnostics, "");
  EXPECT_EQ(gdbtest::read_file(dir / "out.gdb"), TRACKS);
  EXPECT_TRUE(is_picture(dir / "out.svg"));
#ifndef _WIN32
  EXPECT_EQ(permissions(dir / "out.svg"),
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"trip.gdb", "out.gdb", "out.svg"}));
}

// A batch never replaces a picture: its line names the one it took, which
// has the permissions of any new file there.
TEST(Draw, BatchTakesTheNextFreeNameAndSaysWhichItTook) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  gdbtest::write_file(dir / "trip-track.gdb", NOT_GDB);
  gdbtest::write_file(dir / "trip-track-2.svg", NOT_GDB);
  gdbtest::write_file(dir / "new-file", {});
  Result r = run_tool({"--draw", dir / "trip"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages, (dir / "trip.gdb") + " -> " +
                            (dir / "trip-track-2.gdb") + ", picture " +
                            (dir / "trip-track-2-2.svg") + "\n" +
                            text::DONE_MESSAGE);
  EXPECT_EQ(gdbtest::read_file(dir / "trip-track.gdb"), NOT_GDB);
  EXPECT_EQ(gdbtest::read_file(dir / "trip-track-2.svg"), NOT_GDB);
  EXPECT_EQ(gdbtest::read_file(dir / "trip-track-2.gdb"), TRACKS);
  EXPECT_TRUE(is_picture(dir / "trip-track-2-2.svg"));
  EXPECT_EQ(permissions(dir / "trip-track-2-2.svg"),
            permissions(dir / "new-file"));
  EXPECT_EQ(listing(dir.path()).size(), 6u);  // no temporary left
}

TEST(Draw, FailedConversionLeavesNoPicture) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "bad.gdb", NOT_GDB);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{
           {"--draw", dir / "bad", dir / "out"}, {"--draw", dir / "bad"}}) {
    Result r = run_tool(arguments);
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_NE(r.messages.find(text::NOT_GDB_MESSAGE), std::string::npos);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"bad.gdb"}));
  }
}

// A picture that can't be written is reported as an output would be, after
// the output's own closing message: the output stays, and the file failed.
TEST(Draw, PictureThatCantBeWrittenFailsItsFileButTheOutputStays) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  gdbtest::write_file(dir / "in.svg", TRIP);
  fs::create_directory(fs::u8path(dir / "folder.svg"));
  // A link named as the picture that leads to the output itself.
  std::error_code linked;
  fs::create_symlink("linked.gdb", fs::u8path(dir / "linked.svg"), linked);
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string messages;
    std::string diagnostic;  // the picture's, from its name on
  };
  const std::string done = text::DONE_MESSAGE;
  const Case cases[] = {
      {{"--draw", dir / "trip", dir / "folder"},
       dir / "folder.gdb",
       done + text::CANT_OPEN_OUTPUT_MESSAGE,
       dir / "folder.svg: "},
      // Never over the input.
      {{"--draw", dir / "in.svg", dir / "in"},
       dir / "in.gdb",
       done + text::CANT_OPEN_OUTPUT_MESSAGE,
       dir / "in.svg: it is the input: the picture would replace it\n"},
      // Nor over the output.
      {{"--draw", dir / "trip", dir / "linked"},
       dir / "linked.gdb",
       done + text::CANT_OPEN_OUTPUT_MESSAGE,
       dir / "linked.svg: it is the output: the picture would replace it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages);
    if (linked && c.output == dir / "linked.gdb") continue;  // no links here
    Result r = run_tool(c.arguments);
    EXPECT_EQ(r.status, text::EXIT_FAILED);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_NE(r.diagnostics.find("rtetrk: " + c.diagnostic), std::string::npos)
        << r.diagnostics;
    EXPECT_EQ(gdbtest::read_file(c.output), TRACKS);
  }
  EXPECT_EQ(gdbtest::read_file(dir / "in.svg"), TRIP);
  std::set<std::string> left{"trip.gdb", "in.svg", "folder.svg", "folder.gdb",
                             "in.gdb"};
  if (!linked) left.insert({"linked.svg", "linked.gdb"});
  EXPECT_EQ(listing(dir.path()), left);
}

#ifndef _WIN32
// An output that is not a file, such as a device, gets no picture beside
// it: the picture would land among the system's devices.
TEST(Draw, AnOutputThatIsNotAFileGetsNoPicture) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  fs::create_symlink("/dev/null", fs::u8path(dir / "null.gdb"));
  Result r = run_tool({"--draw", dir / "trip", dir / "null"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.messages, text::DONE_MESSAGE);
  EXPECT_NE(r.diagnostics.find("null.gdb: not a file: no picture drawn"),
            std::string::npos)
      << r.diagnostics;
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"trip.gdb", "null.gdb"}));
}

// A picture goes only where a file or nothing is: a FIFO or a device of
// its name is not written to (a FIFO would wait for a reader), and a
// warning says so; the output is in place.
TEST(Draw, APictureNameThatIsNotAFileGetsNoPicture) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "trip.gdb", TRIP);
  ASSERT_EQ(mkfifo((dir / "fifo.svg").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", fs::u8path(dir / "device.svg"));
  // A reader, so that a writer that opens the FIFO is not held.
  const int reader = open((dir / "fifo.svg").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_NE(reader, -1);
  for (const char* name : {"fifo", "device"}) {
    SCOPED_TRACE(name);
    Result r = run_tool({"--draw", dir / "trip", dir / name});
    EXPECT_EQ(r.status, text::EXIT_OK);
    EXPECT_EQ(r.messages, text::DONE_MESSAGE);
    EXPECT_NE(r.diagnostics.find(std::string(name) +
                                 ".svg: not a file: no picture written to it"),
              std::string::npos)
        << r.diagnostics;
    EXPECT_EQ(gdbtest::read_file(dir / (std::string(name) + ".gdb")), TRACKS);
  }
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);  // nothing was written to the FIFO
  close(reader);
}
#endif

// The system's calls, except that no picture can take a name.
class PicturesRefused : public SystemFileSystem {
 public:
  std::error_code link(const Folder& folder, Temporary& temporary,
                       const fs::path& name) override {
    if (name.extension() == ".svg") return refused();
    return SystemFileSystem::link(folder, temporary, name);
  }
  std::error_code rename_no_replace(const Folder& folder, const fs::path& from,
                                    const fs::path& to) override {
    if (to.extension() == ".svg") return refused();
    return SystemFileSystem::rename_no_replace(folder, from, to);
  }

 private:
  static std::error_code refused() {
    return std::make_error_code(std::errc::permission_denied);
  }
};

TEST(Draw, BatchNamesTheOutputOfAFileWhosePictureFailed) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a.gdb", TRIP);
  gdbtest::write_file(dir / "b.gdb", TRIP);
  PicturesRefused calls;
  Result r = run_tool({"--draw", "--batch", "-q", dir / "a", dir / "b"}, calls);
  EXPECT_EQ(r.status, text::EXIT_FAILED);
  const std::string failed = text::CANT_WRITE_OUTPUT_MESSAGE;
  EXPECT_EQ(r.messages, (dir / "a.gdb") + " -> " + (dir / "a-track.gdb") +
                            "\n" + failed + (dir / "b.gdb") + " -> " +
                            (dir / "b-track.gdb") + "\n" + failed);
  EXPECT_NE(r.diagnostics.find("rtetrk: " + (dir / "a-track.svg") + ": "),
            std::string::npos)
      << r.diagnostics;
  EXPECT_EQ(gdbtest::read_file(dir / "b-track.gdb"), TRACKS);
  EXPECT_EQ(
      listing(dir.path()),
      (std::set<std::string>{"a.gdb", "b.gdb", "a-track.gdb", "b-track.gdb"}));
}

// A picture holds at most 200 routes: the rest are counted on standard
// error, a warning that --quiet silences.
TEST(Draw, RoutesLeftOutOfAFullPictureAreCounted) {
  ScopedTempDir dir;
  gdbtest::Builder file;
  file.bytes(gdbtest::preamble('m'));
  for (int i = 0; i < 201; ++i) {
    file.record('R', gdbtest::route_body(
                         'm', "R" + std::to_string(i),
                         {{"A", gdbtest::distinct_links(3)}, {"B", {}}}));
  }
  file.record('V', gdbtest::Builder().u8(0).build());
  gdbtest::write_file(dir / "many.gdb", file.build());
  Result r = run_tool({"--draw", dir / "many", dir / "out"});
  EXPECT_EQ(r.status, text::EXIT_OK);
  EXPECT_EQ(r.diagnostics, "rtetrk: " + (dir / "out.svg") +
                               ": 1 route not drawn: a picture holds at most "
                               "200 routes and 16 MiB\n");
  Result quiet = run_tool({"--draw", "-q", dir / "many", dir / "out"});
  EXPECT_EQ(quiet.diagnostics, "");
}

// The input's name, as the tool shows it, heads the picture.
TEST(Draw, InputsNameHeadsThePicture) {
  ScopedTempDir dir;
  gdbtest::write_file(dir / "a&b.gdb", TRIP);
  ASSERT_EQ(run_tool({"--draw", dir / "a&b", dir / "out"}).status,
            text::EXIT_OK);
  const std::optional<Bytes> svg = gdbtest::read_file(dir / "out.svg");
  ASSERT_TRUE(svg);
  const std::string text(svg->begin(), svg->end());
  EXPECT_NE(text.find("a&amp;b.gdb"), std::string::npos);
}

// The files in examples/ from which the README's pictures are drawn.
TEST(Draw, ShippedPictureExamplesAreTheBuilders) {
  const fs::path examples = fs::u8path(RTETRK_EXAMPLE).parent_path();
  const std::pair<const char*, Bytes> files[] = {
      {"route.gdb", gdbtest::route_example()},
      {"cut.gdb", gdbtest::cut_example()},
      {"split.gdb", gdbtest::split_example()},
      {"detour.gdb", gdbtest::detour_example()}};
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(gdbtest::read_file((examples / name).u8string()), bytes)
        << name << ": make it again with tools/make_example";
  }
}

}  // namespace
}  // namespace driver

// A conversion whose memory runs short fails as Status::out_of_memory, and
// the tool says "Not enough memory", whichever of the conversion's own
// allocations (a route's positions and name, the simplification's arrays)
// fails: nothing is thrown, nothing is cut short without a word.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/checked_array.h"
#include "convert/conversion.h"
#include "support/gdb_builder.h"
#include "support/run_tool.h"
#include "support/streams.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace convert {
namespace {

using gdbtest::Builder;
using gdbtest::Bytes;
using gdbtest::distinct_links;
using gdbtest::RoutePoint;

// The checked allocations made, and the one from which on they fail
// (counted from 0), or none.
size_t allocations = 0;
size_t failing_from = SIZE_MAX;

bool count_and_check(size_t) { return allocations++ < failing_from; }

// Installs the check for one test and removes it again.
class CountedAllocations {
 public:
  explicit CountedAllocations(size_t fail_from = SIZE_MAX) {
    allocations = 0;
    failing_from = fail_from;
    set_allocation_check(count_and_check);
  }
  ~CountedAllocations() { set_allocation_check(nullptr); }
};

// A file whose route needs each kind of allocation: a long name, more
// positions than the builder's first store holds, and route points whose
// leg starts a simplification keeps.
Bytes file_with_a_long_route() {
  std::vector<RoutePoint> points;
  for (uint32_t i = 0; i < 6; ++i) {
    points.push_back({"P" + std::to_string(i), distinct_links(3000, i * 3000)});
  }
  points.push_back({"End", {}});
  Builder b;
  b.bytes(gdbtest::preamble('m'));
  b.record('W', Builder().cstring("Home").fill(24, 0x10).build());
  b.record('R', gdbtest::route_body('m', std::string(300, 'N'), points));
  b.record('V', Builder().u8(0).build());
  return b.build();
}

struct Converted {
  Status status;
  Bytes output;
};

Converted convert_file(const Bytes& input, const TrackOptions& options) {
  gdbtest::Streams s(input);
  TrackObserver quiet;
  const Result result = convert_stream(s.in, s.out, options, quiet);
  return {result.status, s.output()};
}

TEST(CheckedAllocation, EachOneThatFailsEndsTheConversionAsOutOfMemory) {
  const Bytes input = file_with_a_long_route();
  struct Case {
    const char* name;
    uint32_t capacity;
    LongRoute long_route;
    bool keep_routes;
  };
  // A large capacity makes the store grow past its first room.
  const Case cases[] = {
      {"cut", 100000, LongRoute::cut, false},
      {"split", 1000, LongRoute::split, false},
      {"split, routes kept", 1000, LongRoute::split, true},
      {"simplify", 100, LongRoute::simplify, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackOptions options;
    options.capacity = c.capacity;
    options.long_route = c.long_route;
    options.keep_routes = c.keep_routes;
    size_t made;
    Converted whole;
    {
      CountedAllocations counted;
      whole = convert_file(input, options);
      made = allocations;
    }
    ASSERT_EQ(whole.status, Status::ok);
    // The store and the name at least, the store's growth past its first
    // room when cutting, and the simplification's arrays.
    EXPECT_GE(made, c.long_route == LongRoute::cut        ? 3u
                    : c.long_route == LongRoute::simplify ? 6u
                                                          : 2u);
    size_t failed = 0;
    for (size_t k = 0; k < made; ++k) {
      SCOPED_TRACE(k);
      CountedAllocations counted(k);
      const Converted run = convert_file(input, options);
      if (run.status == Status::ok) {
        // The builder's first room is optional: without it, the store
        // grows as the route needs.
        EXPECT_EQ(run.output, whole.output);
      } else {
        EXPECT_EQ(run.status, Status::out_of_memory);
        ++failed;
      }
    }
    EXPECT_GE(failed, made - 1);
  }
}

TEST(CheckedAllocation, TheToolSaysNotEnoughMemory) {
  gdbtest::ScopedTempDir dir;
  gdbtest::write_file(dir / "long.gdb", file_with_a_long_route());
  // Every checked allocation fails: the route can't be held.
  CountedAllocations none(0);
  const gdbtest::RunResult failed =
      gdbtest::run_tool({dir / "long.gdb", dir / "out.gdb"});
  EXPECT_EQ(failed.status, text::EXIT_FAILED);
  EXPECT_EQ(failed.messages, text::OUT_OF_MEMORY_MESSAGE);
  EXPECT_EQ(failed.diagnostics, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gdb"));
  // A file without routes needs none of them.
  const Bytes no_routes = Builder()
                              .bytes(gdbtest::preamble('m'))
                              .record('V', Builder().u8(0).build())
                              .build();
  gdbtest::write_file(dir / "plain.gdb", no_routes);
  const gdbtest::RunResult plain =
      gdbtest::run_tool({dir / "plain.gdb", dir / "plain-out.gdb"});
  EXPECT_EQ(plain.status, text::EXIT_OK);
  EXPECT_EQ(gdbtest::read_file(dir / "plain-out.gdb"), no_routes);
}

}  // namespace
}  // namespace convert

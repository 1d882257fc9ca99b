#include "fuzz/conversion_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "fuzz/seeds.h"

namespace fuzz {
namespace {

using convert::LongRoute;

RunSettings with_buffers(size_t read_buffer, size_t write_buffer) {
  RunSettings settings;
  settings.read_buffer = read_buffer;
  settings.write_buffer = write_buffer;
  return settings;
}

RunSettings with_options(LongRoute long_route, uint32_t capacity,
                         bool keep_routes) {
  RunSettings settings = with_buffers(3, 7);
  settings.options.long_route = long_route;
  settings.options.capacity = capacity;
  settings.options.keep_routes = keep_routes;
  return settings;
}

std::string describe(const RunSettings& s) {
  return "buffers " + std::to_string(s.read_buffer) + "/" +
         std::to_string(s.write_buffer) + ", long routes " +
         std::to_string(static_cast<int>(s.options.long_route)) +
         ", capacity " + std::to_string(s.options.capacity) +
         (s.options.keep_routes ? ", routes kept" : "");
}

// Settings that reach the corners of the conversion: every buffer size, and
// every way of handling a long route with the smallest capacities.
std::vector<RunSettings> settings_to_try() {
  std::vector<RunSettings> all;
  for (size_t read_buffer : READ_BUFFER_SIZES) {
    for (size_t write_buffer : WRITE_BUFFER_SIZES) {
      all.push_back(with_buffers(read_buffer, write_buffer));
    }
  }
  for (LongRoute long_route :
       {LongRoute::cut, LongRoute::split, LongRoute::simplify}) {
    for (uint32_t capacity : {2u, 3u, convert::DEFAULT_TRACK_CAPACITY}) {
      for (bool keep_routes : {false, true}) {
        all.push_back(with_options(long_route, capacity, keep_routes));
      }
    }
  }
  return all;
}

TEST(ConversionCheck, EverySeedConvertsWithAnySettings) {
  std::set<uint8_t> versions;
  const std::vector<RunSettings> settings = settings_to_try();
  for (const Seed& seed : seed_files()) {
    SCOPED_TRACE(seed.name);
    versions.insert(seed.file.at(11));
    const Bytes& file = seed.file;
    for (const RunSettings& s : settings) {
      SCOPED_TRACE(describe(s));
      EXPECT_EQ(run_conversion(file.data(), file.size(), s).outcome,
                convert::Status::ok);
      EXPECT_EQ(check_conversion(file.data(), file.size(), s), "");
    }
  }
  EXPECT_EQ(versions, (std::set<uint8_t>{'k', 'l', 'm'}));
}

TEST(ConversionCheck, FailingOutputIsAWriteError) {
  RunSettings settings = with_buffers(1, 1);
  settings.output_capacity = 10;  // shorter than any preamble
  for (const Seed& seed : seed_files()) {
    SCOPED_TRACE(seed.name);
    const Bytes& file = seed.file;
    EXPECT_EQ(run_conversion(file.data(), file.size(), settings).outcome,
              convert::Status::write_error);
    EXPECT_EQ(check_conversion(file.data(), file.size(), settings), "");
  }
}

// For a small file, the settings stand in for the tool's own buffer sizes
// with smaller ones; a run must not tell them apart. Bit 7 of the second
// byte keeps the tool's own sizes, as does a file larger than they are.
TEST(ConversionCheck, SmallFileBuffersActAsTheToolsOwn) {
  for (const Seed& seed : seed_files()) {
    SCOPED_TRACE(seed.name);
    const Bytes& file = seed.file;
    for (uint8_t first : {0x00, 0xC0}) {  // output never fails / fails
      for (unsigned second = 0; second < 0x80; ++second) {
        SCOPED_TRACE(std::to_string(first) + " " + std::to_string(second));
        const uint8_t small[] = {first, static_cast<uint8_t>(second)};
        const uint8_t own[] = {first, static_cast<uint8_t>(second | 0x80)};
        const RunSettings s = settings_from_bytes(small, file.size());
        const RunSettings o = settings_from_bytes(own, file.size());
        ASSERT_EQ(o.read_buffer, io::ByteReader::DEFAULT_BUFFER_SIZE);
        ASSERT_EQ(o.write_buffer, io::ByteWriter::DEFAULT_BUFFER_SIZE);
        ASSERT_LE(s.read_buffer, file.size() + 1);
        RunResult with_small = run_conversion(file.data(), file.size(), s);
        RunResult with_own = run_conversion(file.data(), file.size(), o);
        EXPECT_EQ(with_small.outcome, with_own.outcome);
        EXPECT_EQ(with_small.status, with_own.status);
        EXPECT_EQ(with_small.output, with_own.output);
        EXPECT_EQ(with_small.consumed, with_own.consumed);
        EXPECT_EQ(with_small.dropped, with_own.dropped);
        EXPECT_EQ(with_small.cut_routes, with_own.cut_routes);
        EXPECT_EQ(with_small.read_after_end, with_own.read_after_end);
      }
    }
  }
  const uint8_t zeros[] = {0, 0};
  const RunSettings large = settings_from_bytes(zeros, 1 << 20);
  EXPECT_EQ(large.read_buffer, io::ByteReader::DEFAULT_BUFFER_SIZE);
  EXPECT_EQ(large.write_buffer, io::ByteWriter::DEFAULT_BUFFER_SIZE);
}

// Every cut of a seed, and every byte of it replaced, still passes the
// checks; small buffers make the cuts fall across buffer boundaries.
TEST(ConversionCheck, HoldsForSeedsCutOrChangedAnywhere) {
  const RunSettings settings[] = {
      with_buffers(3, 7),
      with_options(LongRoute::split, 2, true),
      with_options(LongRoute::simplify, 3, false),
  };
  for (const RunSettings& s : settings) {
    SCOPED_TRACE(describe(s));
    for (const Seed& seed : seed_files()) {
      if (seed.file.size() > 1000) continue;
      SCOPED_TRACE(seed.name);
      const Bytes& file = seed.file;
      for (size_t at = 0; at < file.size(); ++at) {
        SCOPED_TRACE(at);
        ASSERT_EQ(check_conversion(file.data(), at, s), "");
        for (uint8_t value : Bytes{0x00, 0x01, 0xFF, 'R', 'V'}) {
          Bytes changed = file;
          changed[at] = value;
          ASSERT_EQ(check_conversion(changed.data(), changed.size(), s), "")
              << "byte set to " << int{value};
        }
      }
    }
  }
}

// Found by fuzzing: a path that comes back to its last position earlier on.
// Simplified to its two ends, it is a valid track, which a check that
// matched the track's end to the first equal position rejected.
TEST(ConversionCheck, SimplifiedPathMayPassItsLastPositionEarlier) {
  const gdbtest::Bytes file =
      gdbtest::Builder()
          .bytes(gdbtest::preamble('k'))
          .record('R',
                  gdbtest::route_body(
                      'k', "Back",
                      {{"P", {{0, 0}, {10, 0}, {5, 5}, {20, 20}, {5, 5}}}}))
          .record('V', {0})
          .build();
  RunSettings settings = with_options(LongRoute::simplify, 2, false);
  RunResult run = run_conversion(file.data(), file.size(), settings);
  ASSERT_EQ(run.outcome, convert::Status::ok);
  const gdbtest::Bytes track =
      gdbtest::Builder()
          .record('T', gdbtest::track_body('k', "Back", {{0, 0}, {5, 5}}))
          .build();
  EXPECT_NE(std::search(run.output.begin(), run.output.end(), track.begin(),
                        track.end()),
            run.output.end());
  EXPECT_EQ(check_conversion(file.data(), file.size(), settings), "");
}

// Routes of several route points whose positions repeat, lie in line, tie
// in distance or lie near the corners of the coordinate range: each
// simplified track holds exactly the positions that the checks' own model of
// the rule keeps.
TEST(ConversionCheck, SimplifiedTracksAreThoseOfTheModel) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const bool wide = round % 3 == 0;
    auto coordinate = [&random, wide] {
      const uint32_t value = static_cast<uint32_t>(random());
      return wide ? (value % 2 ? INT32_MAX - value % 8 : INT32_MIN + value % 8)
                  : value % 7;
    };
    std::vector<gdbtest::RoutePoint> points(1 + random() % 6);
    gdbtest::LinkPoint last;
    for (gdbtest::RoutePoint& point : points) {
      point.links.resize(1 + random() % 8);
      for (gdbtest::LinkPoint& link : point.links) {
        // One in four repeats the link point before it.
        if (random() % 4 != 0) last = {coordinate(), coordinate()};
        link = last;
      }
    }
    const Bytes file = gdbtest::Builder()
                           .bytes(gdbtest::preamble('m'))
                           .record('R', gdbtest::route_body('m', "R", points))
                           .record('V', {0})
                           .build();
    const RunSettings settings = with_options(
        LongRoute::simplify, 2 + static_cast<uint32_t>(random() % 8),
        random() % 2 == 0);
    ASSERT_EQ(check_conversion(file.data(), file.size(), settings), "");
  }
}

}  // namespace
}  // namespace fuzz

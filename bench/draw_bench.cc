// Times what drawing a conversion adds, on one long route:
//
//   draw_bench SHAPE [LINK_POINTS [RUNS [WAY]]]
//
// SHAPE is one of
//   walk     a random walk, each step up to 1000 units along each axis;
//   spiral   a spiral that winds outwards, about 100 units between link
//            points;
//   scatter  link points spread at random over the whole coordinate range:
//            each on a pixel of its own, the most a panel is asked to draw.
// A GDB file with one route of LINK_POINTS (2000000) link points, 100 to a
// route point, is made in memory and converted, to memory, in each of the
// three ways a long route goes (cut, split, simplify, at the default
// capacity), or only in WAY (cut, split or simplify), RUNS times (5)
// without a drawing and RUNS times with one, the two taking turns. Prints a
// line for each way:
//
//   SHAPE WAY PLAIN_MS DRAWN_MS ADDED_MS SVG_BYTES ADDED_KIB
//
// PLAIN_MS and DRAWN_MS are the median processor times of a conversion
// without and with the drawing (the drawing's SVG document made too), and
// ADDED_MS their difference; SVG_BYTES is the document's size; ADDED_KIB is
// how much further the process's resident memory rose during the first
// conversion with a drawing than during the first without (its peak, reset
// before each through /proc/self/clear_refs, above what it held before; 0
// where Linux's /proc is not there).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "bench/lines.h"
#include "bench/process_memory.h"
#include "convert/conversion.h"
#include "draw/drawing.h"
#include "io/byte_reader.h"
#include "io/byte_writer.h"
#include "support/gdb_builder.h"

namespace {

using bench::next_random;
using gdbtest::LinkPoint;

LinkPoint at(int64_t first, int64_t second) {
  return {static_cast<uint32_t>(static_cast<int32_t>(first)),
          static_cast<uint32_t>(static_cast<int32_t>(second))};
}

bool make_links(const std::string& shape, uint32_t count,
                std::vector<LinkPoint>& links) {
  links.reserve(count);
  uint64_t state = 42;
  if (shape == "walk") {
    int64_t x = 0, y = 0;
    while (links.size() < count) {
      const uint64_t r = next_random(state);
      x += static_cast<int64_t>(r % 2001) - 1000;
      y += static_cast<int64_t>((r >> 32) % 2001) - 1000;
      links.push_back(at(x, y));
    }
  } else if (shape == "spiral") {
    double angle = 0;
    while (links.size() < count) {
      const double radius = 1000 + 20 * angle;
      links.push_back(at(std::llround(radius * std::cos(angle)),
                         std::llround(radius * std::sin(angle))));
      angle += 100 / radius;
    }
  } else if (shape == "scatter") {
    while (links.size() < count) {
      const uint64_t r = next_random(state);
      links.push_back(
          {static_cast<uint32_t>(r), static_cast<uint32_t>(r >> 32)});
    }
  } else {
    return false;
  }
  return true;
}

gdbtest::Bytes make_file(const std::vector<LinkPoint>& links) {
  std::vector<gdbtest::RoutePoint> points;
  for (size_t i = 0; i < links.size(); i += 100) {
    gdbtest::RoutePoint point;
    point.name = "Point " + std::to_string(points.size() + 1);
    point.links.assign(links.begin() + static_cast<std::ptrdiff_t>(i),
                       links.begin() + static_cast<std::ptrdiff_t>(
                                           std::min(links.size(), i + 100)));
    points.push_back(std::move(point));
  }
  gdbtest::Builder b;
  b.bytes(gdbtest::preamble('m'));
  b.record('R', gdbtest::route_body('m', "Long", points));
  b.record('V', gdbtest::Builder().u8(0).fill(3, 0x20).build());
  return b.build();
}

// Counts what it is given, and keeps nothing.
class NullSink : public io::ByteSink {
 public:
  bool write(const uint8_t*, size_t size) override {
    bytes += size;
    return true;
  }
  uint64_t bytes = 0;
};

using bench::status_kib;

// Starts the peak resident memory afresh from what the process holds now,
// once the memory freed before is given back to the system (else a run
// would take pages that an earlier one touched, and not be counted).
void reset_peak() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
}

// How far the peak rose above `before`, in KiB.
uint64_t rise_above(uint64_t before) {
  const uint64_t peak = status_kib("VmHWM");
  return peak > before ? peak - before : 0;
}

// Converts `file`, with a drawing when `drawn`; returns the processor time
// in ms, and the document's size in `svg_bytes`.
double convert_once(const gdbtest::Bytes& file,
                    const convert::TrackOptions& options, bool drawn,
                    size_t& svg_bytes) {
  const std::clock_t start = std::clock();
  io::MemorySource source(file.data(), file.size());
  io::ByteReader in(source);
  NullSink sink;
  io::ByteWriter out(sink);
  convert::TrackObserver nothing;
  bool ok;
  if (drawn) {
    draw::Drawing drawing("long.gdb", options);
    ok = convert::convert_stream(in, out, options, drawing).ok();
    svg_bytes = drawing.svg().size();
  } else {
    ok = convert::convert_stream(in, out, options, nothing).ok();
  }
  const std::clock_t end = std::clock();
  if (!ok) {
    std::fprintf(stderr, "draw_bench: the conversion failed\n");
    std::exit(1);
  }
  return 1000.0 * static_cast<double>(end - start) / CLOCKS_PER_SEC;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr,
                 "usage: draw_bench walk|spiral|scatter [LINK_POINTS "
                 "[RUNS [cut|split|simplify]]]\n");
    return 2;
  }
  const std::string shape = argv[1];
  const auto count = static_cast<uint32_t>(
      argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000000);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  std::vector<LinkPoint> links;
  if (!make_links(shape, count, links) || runs < 1) {
    std::fprintf(stderr, "draw_bench: bad arguments\n");
    return 2;
  }
  const gdbtest::Bytes file = make_file(links);
  links = {};

  const struct {
    const char* name;
    convert::LongRoute way;
  } ways[] = {{"cut", convert::LongRoute::cut},
              {"split", convert::LongRoute::split},
              {"simplify", convert::LongRoute::simplify}};
  const std::string only = argc > 4 ? argv[4] : "";
  for (const auto& way : ways) {
    if (!only.empty() && only != way.name) continue;
    convert::TrackOptions options;
    options.long_route = way.way;
    std::vector<double> plain, drawn;
    size_t svg_bytes = 0;
    uint64_t plain_rise = 0, drawn_rise = 0;
    for (int run = 0; run < runs; ++run) {
      reset_peak();
      uint64_t before = status_kib("VmRSS");
      plain.push_back(convert_once(file, options, false, svg_bytes));
      if (run == 0) plain_rise = rise_above(before);
      reset_peak();
      before = status_kib("VmRSS");
      drawn.push_back(convert_once(file, options, true, svg_bytes));
      if (run == 0) drawn_rise = rise_above(before);
    }
    const uint64_t added =
        drawn_rise > plain_rise ? drawn_rise - plain_rise : 0;
    const double plain_ms = median(plain);
    const double drawn_ms = median(drawn);
    std::printf("%s %s %.1f %.1f %.1f %zu %llu\n", shape.c_str(), way.name,
                plain_ms, drawn_ms, drawn_ms - plain_ms, svg_bytes,
                static_cast<unsigned long long>(added));
    std::fflush(stdout);
  }
  return 0;
}

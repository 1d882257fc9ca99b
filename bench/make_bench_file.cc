// Writes a large GDB file for measuring the converter:
//
//   make_bench_file PROFILE VERSION SIZE FILE [SEED]
//
// PROFILE is "records" or "routes", VERSION is k, l or m, SIZE is a number
// of bytes with an optional K, M or G (binary multiples). Prints what the file
// holds.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "bench/bench_file.h"
#include "gdb/preamble.h"
#include "io/byte_writer.h"

namespace {

constexpr size_t WRITE_BUFFER_BYTES = 1 << 20;

// Writes to an open stdio stream, which it does not own.
class FileSink : public io::ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  bool write(const uint8_t* data, size_t size) override {
    return std::fwrite(data, 1, size, file_) == size;
  }

 private:
  std::FILE* file_;
};

// Reads decimal digits and, when `suffix` allows, one trailing K, M or G as a binary multiple:
// "3M" gives 3 shifted left by 20, 3145728. An empty text, a text not starting with a digit, or
// anything after the unit gives nullopt.
std::optional<uint64_t> parse_count(std::string_view text, bool suffix) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Refuses any value that multiplying by 10 and adding a digit up to 9 could push past
    // UINT64_MAX.
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  if (i == text.size()) return value;
  if (!suffix || i + 1 != text.size()) return std::nullopt;
  const char* units = "KMG";
  const char* unit = std::strchr(units, text[i]);
  // strchr also matches the terminator, so a NUL character in the text must be refused by hand.
  if (!unit || text[i] == '\0') return std::nullopt;
  // K, M and G sit at 0, 1 and 2 in `units`, giving shifts of 10, 20 and 30.
  int shift = 10 * static_cast<int>(unit - units + 1);
  // The shift must not drop set high bits.
  if (value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

int usage() {
  std::fprintf(stderr,
               "usage: make_bench_file records|routes k|l|m SIZE[K|M|G] FILE "
               "[SEED]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return usage();
  std::optional<bench::Profile> profile = bench::parse_profile(argv[1]);
  std::string_view version_text = argv[2];
  std::optional<uint64_t> size = parse_count(argv[3], true);
  std::optional<uint64_t> seed =
      argc == 6 ? parse_count(argv[5], false) : std::optional<uint64_t>(1);
  // VERSION must be exactly one character that gdb::is_known_version accepts.
  if (!profile || version_text.size() != 1 ||
      !gdb::is_known_version(static_cast<gdb::GdbVersion>(version_text[0])) ||
      !size || !seed) {
    return usage();
  }
  // A smaller size leaves no room for the preamble, the one-byte filler waypoint and the end
  // record that write_bench_file subtracts from it.
  if (*size < bench::min_bench_file_size()) {
    std::fprintf(stderr, "make_bench_file: SIZE must be at least %" PRIu64 "\n",
                 bench::min_bench_file_size());
    return 2;
  }
  std::FILE* file = std::fopen(argv[4], "wb");
  if (!file) {
    std::perror(argv[4]);
    return 1;
  }
  // With stdio unbuffered, the 1 MiB ByteWriter buffer is the only one between the generator and
  // the file.
  std::setvbuf(file, nullptr, _IONBF, 0);
  FileSink sink(file);
  io::ByteWriter out(sink, WRITE_BUFFER_BYTES);
  bench::BenchStats stats = bench::write_bench_file(
      out, *profile, static_cast<gdb::GdbVersion>(version_text[0]), *size,
      *seed);
  // write_bench_file flushes nothing, so the last buffered bytes are written here; a failed flush
  // and a failed close both count as an error.
  bool ok = out.flush();
  if (std::fclose(file) != 0 || !ok) {
    std::perror(argv[4]);
    return 1;
  }
  std::printf("%s: %" PRIu64 " bytes, %" PRIu64 " waypoints, %" PRIu64
              " tracks, %" PRIu64 " routes (%" PRIu64
              " over the point limit), %" PRIu64 " link points (%" PRIu64
              " flagged, %" PRIu64 " repeated)\n",
              argv[4], *size, stats.waypoints, stats.tracks, stats.routes,
              stats.routes_over_limit, stats.link_points,
              stats.flagged_link_points, stats.repeated_link_points);
  return 0;
}

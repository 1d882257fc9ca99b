// Runs the whole conversion over bytes in memory and checks what any run
// must satisfy, whatever the input.
//
// The fuzz target calls check_fuzz_input() on every input; the test suite
// calls the same checks on the seed files and on inputs that once failed
// them.
//
// A fuzz input is two settings bytes followed by the file. The first sets
// up the streams:
//
//   bits 0-3  the reader's buffer size (READ_BUFFER_SIZES)
//   bits 4-5  the writer's buffer size (WRITE_BUFFER_SIZES)
//   bits 6-7  3: the output fails after half as many bytes as the file has;
//             otherwise the output never fails; 2: the conversion is drawn
//             too (draw::Drawing, in small limits), and the drawing checked
//
// Small buffers make every field of the file straddle a buffer boundary
// somewhere. The second byte chooses the conversion's options:
//
//   bits 0-1  what becomes of a long route: 1 split, 2 simplify, else cut
//   bit 2     keep the routes
//   bits 3-6  the track capacity (TRACK_CAPACITIES)
//   bit 7     the buffer sizes as chosen, even for a small file
//
// A buffer larger than all that passes through it works as any larger one
// does: the reader gets the whole file in one read, the writer hands all its
// bytes over at the end. So for a small file a buffer is cut down to just
// large enough for that: the reader's to one byte more than the file, the
// writer's to SMALL_WRITE_BUFFER_FACTOR times the file and a little more,
// which holds every output but that of many split tracks. Bit 7 of the
// second byte keeps the sizes as chosen. (Setting up the tool's large
// buffers took most of the time of a run on a small input.)
//
// Two zero bytes give the tool's default options, and buffers that act as
// the tool's own do.

#ifndef RTETRK_FUZZ_CONVERSION_CHECK_H_
#define RTETRK_FUZZ_CONVERSION_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/conversion.h"
#include "convert/position.h"
#include "convert/track_options.h"
#include "io/byte_reader.h"
#include "io/byte_writer.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

constexpr size_t READ_BUFFER_SIZES[16] = {io::ByteReader::DEFAULT_BUFFER_SIZE,
                                          1,
                                          2,
                                          3,
                                          4,
                                          5,
                                          6,
                                          7,
                                          8,
                                          9,
                                          13,
                                          16,
                                          17,
                                          31,
                                          64,
                                          256};
constexpr size_t WRITE_BUFFER_SIZES[4] = {io::ByteWriter::DEFAULT_BUFFER_SIZE,
                                          1, 7, 64};
constexpr uint32_t TRACK_CAPACITIES[16] = {convert::DEFAULT_TRACK_CAPACITY,
                                           2,
                                           3,
                                           4,
                                           5,
                                           6,
                                           7,
                                           8,
                                           16,
                                           100,
                                           1000,
                                           9999,
                                           10001,
                                           65536,
                                           convert::MAX_TRACK_CAPACITY - 1,
                                           convert::MAX_TRACK_CAPACITY};
constexpr size_t SETTINGS_BYTES = 2;
// Outputs other than split tracks are smaller than this many times their
// file, plus a little: the writer's stand-in for its own size.
constexpr size_t SMALL_WRITE_BUFFER_FACTOR = 4;
constexpr size_t SMALL_WRITE_BUFFER_EXTRA = 256;

// How one conversion is run.
struct RunSettings {
  size_t read_buffer = io::ByteReader::DEFAULT_BUFFER_SIZE;
  size_t write_buffer = io::ByteWriter::DEFAULT_BUFFER_SIZE;
  // The output fails once it has been handed more than this many bytes.
  std::optional<size_t> output_capacity;
  convert::TrackOptions options;
  // Whether check_conversion() draws the conversion as it runs, and checks
  // the drawing.
  bool draw = true;
};

// What one conversion did.
struct RunResult {
  // As the record loop reports it: a conversion whose output cannot be
  // finished is a write error.
  convert::Status outcome = convert::Status::ok;
  io::ReadStatus status = io::ReadStatus::ok;
  Bytes output;  // every byte that reached the output
  bool output_failed = false;
  uint64_t consumed = 0;        // input bytes the reader handed out
  bool read_after_end = false;  // the source was asked again after its end
  // What the conversion told: the link points dropped at the capacity, and
  // each route cut, with its name and the link points it lost.
  uint64_t dropped = 0;
  std::vector<std::pair<std::string, uint64_t>> cut_routes;
  uint64_t routes = 0;  // converted
};

// Converts `file` through the same code as the tool, with memory for the
// input and the output; `also`, where given, is told the conversion's
// events too (a drawing).
RunResult run_conversion(const uint8_t* file, size_t size,
                         const RunSettings& settings,
                         convert::TrackObserver* also = nullptr);

// The settings that a fuzz input's settings bytes select for a file of
// `file_size` bytes.
RunSettings settings_from_bytes(const uint8_t* bytes, size_t file_size);

// Converts `file` and checks the outcome, the output and the reading against
// the file. Returns an empty string when everything holds, else a short
// description of the first check that failed.
std::string check_conversion(const uint8_t* file, size_t size,
                             const RunSettings& settings);

// What simplifying `path` to `capacity` keeps, with route points beginning
// at `leg_starts`, by the model of the rule that the checks hold the
// conversion to: each segment tested position by position, in integers of
// any size. A path of at most `capacity` positions is kept whole.
std::vector<convert::Position> simplified_by_model(
    const std::vector<convert::Position>& path,
    const std::vector<uint32_t>& leg_starts, uint32_t capacity);
// The greedy walk's lookahead cap in that model.
size_t lookahead_by_model(const std::vector<convert::Position>& path,
                          const std::vector<uint32_t>& leg_starts,
                          uint32_t capacity);

// check_conversion() for a fuzz input: its settings bytes, then the file. An
// input too short for the settings is not checked.
std::string check_fuzz_input(const uint8_t* data, size_t size);

}  // namespace fuzz

#endif  // RTETRK_FUZZ_CONVERSION_CHECK_H_

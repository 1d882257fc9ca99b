// The converter's interface for the page (rtetrk.html), built only into the
// WebAssembly module. The page's script reads the file and takes the output
// through two functions that the module imports, "rtetrk" "read" and
// "rtetrk" "write", so that neither the input nor the output has to be held
// whole in the module's memory. Everything a person reads comes from the
// tool's own texts (src/text): what the page shows is what the tool prints.
//
// The exported functions:
//   rtetrk_allocate(size) -> pointer, rtetrk_release(pointer)
//     memory for the file's name, which the calls below take;
//   rtetrk_convert(name, name_size, output, output_size, input_size,
//                  capacity, long_route, keep_routes, draw) -> 0 or 1
//     converts the input, writing the output; 0 when it succeeded;
//   rtetrk_list(name, name_size, input_size, capacity, long_route,
//               keep_routes) -> 0 or 1
//     lists the input as rtetrk --list does;
//   rtetrk_text(which), rtetrk_text_size(which)
//     where the last call's texts are, and their sizes in bytes (UTF-8):
//     0 the messages (a conversion's standard error with -v: a line for
//     each route, the warnings and the summary; after a failure, the lines
//     of the routes before it), 1 the error (the failure's message and its
//     diagnostic lines), 2 the drawing (an SVG document),
//     3 the listing (standard output of rtetrk --list).
// long_route is 0 to cut, 1 to split and 2 to simplify. Sizes are passed as
// doubles, which hold every size a file can have, so that the page needs no
// 64-bit integers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "convert/conversion.h"
#include "convert/listing.h"
#include "draw/drawing.h"
#include "io/byte_reader.h"
#include "io/byte_writer.h"
#include "text/diagnostics.h"
#include "text/listing.h"
#include "text/messages.h"
#include "text/summary.h"

// Reads up to `size` bytes of the input into `buffer`: the number read, 0 at
// its end, or -1 when the file could not be read.
extern "C" __attribute__((import_module("rtetrk"), import_name("read"))) int32_t
rtetrk_import_read(uint8_t* buffer, uint32_t size);

// Takes the next `size` bytes of the output; 0 when they could not be kept.
extern "C" __attribute__((import_module("rtetrk"), import_name("write")))
int32_t
rtetrk_import_write(const uint8_t* data, uint32_t size);

namespace {

enum Text { MESSAGES, ERROR, DRAWING, LISTING, TEXTS };

// The page shows at most this many rows of a listing, and lines of routes:
// a file of millions of records would otherwise make texts that neither the
// module's memory nor the page can hold. The totals are always shown.
constexpr uint64_t SHOWN_LINES = 1000;

// The line that says how many of `count` lines of `things` were not shown;
// empty when all were.
std::string left_out(uint64_t count, std::string_view things) {
  return count > SHOWN_LINES ? text::left_out_line(count - SHOWN_LINES, things)
                             : std::string();
}

std::string texts[TEXTS];

class PageSource : public io::ByteSource {
 public:
  size_t read(uint8_t* buffer, size_t size) override {
    if (failed_) return 0;
    const int32_t got = rtetrk_import_read(buffer, static_cast<uint32_t>(size));
    if (got < 0) {
      failed_ = true;
      return 0;
    }
    return static_cast<size_t>(got);
  }
  bool failed() const override { return failed_; }

 private:
  bool failed_ = false;
};

class PageSink : public io::ByteSink {
 public:
  bool write(const uint8_t* data, size_t size) override {
    return rtetrk_import_write(data, static_cast<uint32_t>(size)) != 0;
  }
};

// The route lines that -v prints, and the routes added up for the summary.
class RouteLines : public convert::TrackObserver {
 public:
  // A cut route's line says from which route point on it was cut.
  bool wants_route_points() const override { return true; }
  void route_done(const convert::RouteOutcome& route) override {
    totals_.add(route);
    if (totals_.routes <= SHOWN_LINES)
      texts[MESSAGES] += text::route_line(route);
  }
  const text::ConversionTotals& totals() const { return totals_; }

 private:
  text::ConversionTotals totals_;
};

convert::TrackOptions options_of(uint32_t capacity, uint32_t long_route,
                                 uint32_t keep_routes) {
  convert::TrackOptions options;
  options.capacity =
      capacity < convert::MIN_TRACK_CAPACITY   ? convert::MIN_TRACK_CAPACITY
      : capacity > convert::MAX_TRACK_CAPACITY ? convert::MAX_TRACK_CAPACITY
                                               : capacity;
  options.long_route = long_route == 1   ? convert::LongRoute::split
                       : long_route == 2 ? convert::LongRoute::simplify
                                         : convert::LongRoute::cut;
  options.keep_routes = keep_routes != 0;
  return options;
}

void clear_texts() {
  for (std::string& text : texts) {
    text.clear();
    text.shrink_to_fit();
  }
}

// The failure's message on standard output and its diagnostic on standard
// error, as the tool reports a file that could not be read.
std::string read_failure(const convert::Result& result, std::string_view name,
                         bool source_failed, bool named) {
  const text::Outcome outcome = text::outcome_of(result.status);
  const std::string why = text::failure_reason(
      result.status, result.failure,
      source_failed ? std::make_error_code(std::errc::io_error)
                    : std::error_code());
  std::string lines = text::failure_message(outcome, why, name, named);
  if (!why.empty()) lines += text::diagnostic(name, why);
  return lines;
}

}  // namespace

extern "C" {

__attribute__((export_name("rtetrk_allocate"))) void* rtetrk_allocate(
    uint32_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

__attribute__((export_name("rtetrk_release"))) void rtetrk_release(
    void* pointer) {
  std::free(pointer);
}

__attribute__((export_name("rtetrk_text"))) const char* rtetrk_text(
    uint32_t which) {
  return which < TEXTS ? texts[which].data() : nullptr;
}

__attribute__((export_name("rtetrk_text_size"))) uint32_t rtetrk_text_size(
    uint32_t which) {
  return which < TEXTS ? static_cast<uint32_t>(texts[which].size()) : 0;
}

// Converts as `rtetrk -v INPUT OUTPUT` does, where INPUT is the file's name
// and OUTPUT the name the page offers its download under.
__attribute__((export_name("rtetrk_convert"))) int32_t rtetrk_convert(
    const char* name_data, uint32_t name_size, const char* output_data,
    uint32_t output_size, double input_size, uint32_t capacity,
    uint32_t long_route, uint32_t keep_routes, uint32_t draw) {
  clear_texts();
  const std::string_view name(name_data, name_size);
  const std::string_view output(output_data, output_size);
  const convert::TrackOptions options =
      options_of(capacity, long_route, keep_routes);
  PageSource source;
  io::ByteReader reader(source);
  PageSink sink;
  io::ByteWriter writer(sink);
  RouteLines lines;
  draw::Drawing drawing(name, options);
  convert::ObserverTee both(lines, drawing);
  convert::TrackObserver& observer =
      draw ? static_cast<convert::TrackObserver&>(both) : lines;
  const convert::Result result =
      convert::convert_stream(reader, writer, options, observer);
  texts[MESSAGES] += left_out(lines.totals().routes, "routes");
  if (!result.ok()) {
    if (result.status == convert::Status::write_error) {
      texts[ERROR] = text::failure_message(text::Outcome::write_error, {}) +
                     text::diagnostic(
                         output, text::write_error_reason(std::make_error_code(
                                     std::errc::io_error)));
    } else {
      texts[ERROR] = read_failure(result, name, source.failed(), false);
    }
    return 1;
  }
  // What follows the end record is not copied to another file's name.
  const uint64_t size = static_cast<uint64_t>(input_size);
  if (size > reader.position()) {
    texts[MESSAGES] += text::diagnostic(
        name, text::bytes_not_copied_warning(size - reader.position()));
  }
  const std::string not_drawn = drawing.routes_not_drawn_warning();
  if (draw && !not_drawn.empty()) {
    texts[MESSAGES] += text::diagnostic(name, not_drawn);
  }
  texts[MESSAGES] += text::file_summary(name, output, lines.totals());
  if (draw) texts[DRAWING] = drawing.svg();
  return 0;
}

// Lists the input as `rtetrk --list INPUT` does: the listing is what it
// prints on standard output, a failure's message included, and the error
// the failure's message and diagnostic.
__attribute__((export_name("rtetrk_list"))) int32_t rtetrk_list(
    const char* name_data, uint32_t name_size, double input_size,
    uint32_t capacity, uint32_t long_route, uint32_t keep_routes) {
  clear_texts();
  const std::string_view name(name_data, name_size);
  const convert::TrackOptions options =
      options_of(capacity, long_route, keep_routes);

  class Rows : public convert::ListingObserver {
   public:
    explicit Rows(std::string_view name) : name_(name) {}
    void begin(gdb::GdbVersion version) override {
      texts[LISTING] += text::listing_heading(name_, version);
    }
    void record(const convert::RecordEntry& entry) override {
      if (++rows_ <= SHOWN_LINES) texts[LISTING] += text::listing_row(entry);
    }
    uint64_t rows() const { return rows_; }

   private:
    std::string_view name_;
    uint64_t rows_ = 0;
  } rows(name);

  PageSource source;
  io::ByteReader reader(source);
  convert::ListingTotals totals;
  const convert::Result result =
      convert::list_stream(reader, options, rows, totals);
  texts[LISTING] += left_out(rows.rows(), "records");
  if (!result.ok()) {
    texts[ERROR] = read_failure(result, name, source.failed(), true);
    const std::string message =
        text::failure_message(text::outcome_of(result.status), {}, name, true);
    texts[LISTING] += message;
    return 1;
  }
  texts[LISTING] += text::totals_line(totals);
  const uint64_t size = static_cast<uint64_t>(input_size);
  if (size > totals.end)
    texts[LISTING] += text::unread_bytes_line(size - totals.end);
  return 0;
}

}  // extern "C"

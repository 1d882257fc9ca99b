/*
 * Lists one GDB file by handing convert::list_stream a RowPrinter, which prints the heading once
 * the preamble is accepted and then a row for each record. After a successful read, a totals line
 * follows, then a count of any bytes past the end record. A failure is not printed here: it goes
 * back in the FileReport as an outcome and a reason.
 */
#include "driver/list_files.h"

#include "driver/input_file.h"
#include "driver/platform/file_names.h"
#include "text/diagnostics.h"
#include "text/listing.h"
#include "text/messages.h"

namespace driver {

namespace {

// Prints the heading once the preamble is accepted, then the rows.
class RowPrinter : public convert::ListingObserver {
 public:
  RowPrinter(std::ostream* out, const std::string& name, bool verbose)
      : out_(out), name_(name), verbose_(verbose) {}

  void begin(gdb::GdbVersion version) override {
    if (out_) *out_ << text::listing_heading(name_, version);
  }

  void record(const convert::RecordEntry& entry) override {
    if (!out_) return;
    *out_ << text::listing_row(entry);
    if (verbose_) *out_ << text::listing_details(entry);
  }

 private:
  std::ostream* out_;
  // A reference, so the printer must not outlive the name given to list_file.
  const std::string& name_;
  bool verbose_;
};

}  // namespace

FileReport list_file(const std::string& name,
                     const convert::TrackOptions& options, bool quiet,
                     bool verbose, std::ostream& out, FileSystem& files) {
  FileReport report;
  report.what = name;
  InputFile input(path_from_utf8(name), files);
  if (!input.is_open()) return cant_open_input(name, input.error());
  // Quiet gives the printer a null stream: heading and rows are dropped, but the file is still
  // read to its end record and its result kept.
  RowPrinter rows(quiet ? nullptr : &out, name, verbose);
  io::ByteReader reader(input);
  convert::ListingTotals totals;
  convert::Result result = convert::list_stream(reader, options, rows, totals);
  if (!result.ok()) {
    report.outcome = text::outcome_of(result.status);
    report.why =
        text::failure_reason(result.status, result.failure, input.error());
    return report;
  }
  // A quiet success returns a report with only `what` set.
  if (quiet) return report;
  out << text::totals_line(totals);
  std::optional<uint64_t> size = input.regular_size();
  // Unread bytes are counted only where the file's size is known and passes the end record: a size
  // of 1000 with an end at 960 prints 40.
  if (size && *size > totals.end) {
    out << text::unread_bytes_line(*size - totals.end);
  }
  return report;
}

}  // namespace driver

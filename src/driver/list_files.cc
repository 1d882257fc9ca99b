#include "driver/list_files.h"

#include "driver/file_report.h"
#include "driver/input_file.h"
#include "driver/platform.h"
#include "driver/text/diagnostics.h"
#include "driver/text/listing.h"
#include "driver/text/messages.h"

namespace driver {

namespace {

// Prints the heading once the preamble is accepted, then the rows.
class RowPrinter : public convert::ListingObserver {
 public:
  RowPrinter(std::ostream* out, const std::string& name)
      : out_(out), name_(name) {}

  void begin(gdb::GdbVersion version) override {
    if (out_) *out_ << listing_heading(name_, version);
  }

  void record(const convert::RecordEntry& entry) override {
    if (out_) *out_ << listing_row(entry);
  }

 private:
  std::ostream* out_;
  const std::string& name_;
};

// Lists one file: its rows and totals, or its rows up to a failure, which
// the report then describes.
FileReport list_file(const std::string& name,
                     const convert::TrackOptions& options, bool quiet,
                     std::ostream& out) {
  FileReport report;
  report.what = name;
  InputFile input(path_from_utf8(name));
  if (!input.is_open()) {
    report.outcome = Outcome::cant_open_input;
    report.why = input.error().message();
    return report;
  }
  RowPrinter rows(quiet ? nullptr : &out, name);
  gdb::ByteReader reader(input);
  convert::ListingTotals totals;
  convert::Result result = convert::list_stream(reader, options, rows, totals);
  if (!result.ok()) {
    report.outcome = outcome_of(result.status);
    report.why = failure_reason(result.status, result.failure, input.error());
    return report;
  }
  if (quiet) return report;
  out << totals_line(totals);
  std::optional<uint64_t> size = input.regular_size();
  if (size && *size > totals.end) {
    out << unread_bytes_line(*size - totals.end);
  }
  return report;
}

}  // namespace

int list_files(const std::vector<InputName>& files,
               const convert::TrackOptions& options, bool quiet,
               std::ostream& out, std::ostream& err) {
  bool all_whole = true;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i != 0 && !quiet) out << '\n';
    const std::string& name = files[i].name;
    FileReport report =
        files[i].unmatched ? unmatched_pattern(name) : run_guarded(name, [&] {
          return list_file(name, options, quiet, out);
        });
    if (!report.ok()) {
      report_failure(report, out, err, true);
      all_whole = false;
    }
  }
  return all_whole ? EXIT_OK : EXIT_FAILED;
}

}  // namespace driver

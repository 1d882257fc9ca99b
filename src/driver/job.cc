#include "driver/job.h"

#include <new>
#include <optional>
#include <string>

#include "convert/conversion.h"
#include "draw/drawing.h"
#include "driver/batch_names.h"
#include "driver/conversion_messages.h"
#include "driver/file_report.h"
#include "driver/input_file.h"
#include "driver/list_files.h"
#include "driver/output_file.h"
#include "driver/platform/file_names.h"
#include "io/threaded_sink.h"
#include "text/diagnostics.h"
#include "text/messages.h"
#include "text/summary.h"

namespace driver {

namespace {

// The inputs of a batch met so far, so that a file named twice, under any
// of its names, is converted once.
//
// An identity alone does not tell: an input met before is closed, and once
// it is removed the system may give its identity to a new file (an inode
// number is reused). A file is taken for one met before only while the
// earlier name still names it, as it was then: the same identity, size and
// change time. Where that can't be told, the file is converted again,
// which loses nothing.
class SeenInputs {
 public:
  explicit SeenInputs(FileSystem& files) : files_(files) {}

  // The name under which `input`, opened as `path`, was named before; null
  // if it was not.
  const std::string* find(const InputFile& input,
                          const std::filesystem::path& path) const {
    const std::filesystem::path whole = whole_path(path);
    for (const Seen& seen : seen_) {
      if (surely_same_input(input.identity(), whole, seen.identity,
                            seen.path) &&
          still_named(seen)) {
        return &seen.name;
      }
    }
    return nullptr;
  }

  void add(const InputFile& input, const std::filesystem::path& path,
           std::string name) {
    seen_.push_back(
        {input.identity(), input.stamp(), whole_path(path), std::move(name)});
  }

 private:
  static std::filesystem::path whole_path(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    return (error ? path : whole).lexically_normal();
  }

  struct Seen {
    std::optional<FileIdentity> identity;
    std::optional<FileStamp> stamp;  // as it was opened
    std::filesystem::path path;      // absolute, lexically normal
    std::string name;
  };

  // Whether the earlier name still names the file it named, unchanged.
  bool still_named(const Seen& seen) const {
    FileStamp now;
    return seen.stamp && !files_.stamp_of(seen.path, now) && now == *seen.stamp;
  }

  FileSystem& files_;
  std::vector<Seen> seen_;
};

// Writes the picture of a conversion whose output took its name
// (report.output), as the output was written, beside it
// (picture_policy()); the input, of `input` at `input_path`, is never
// replaced. Sets the picture's name in `report`, or its failure.
void write_picture(const draw::Drawing& drawing, const OutputPolicy& output,
                   const std::optional<FileIdentity>& input,
                   const std::filesystem::path& input_path, FileSystem& files,
                   FileReport& report) {
  // The output just written, which the picture must not replace either: a
  // link may carry the picture's name to it.
  std::optional<FileIdentity> written;
  {
    InputFile output_file(path_from_utf8(report.output), files);
    if (output_file.is_open()) written = output_file.identity();
  }
  // The output is in place whatever becomes of its picture: memory that
  // can't be had for the document fails the picture alone.
  std::string svg;
  try {
    svg = drawing.svg();
  } catch (const std::bad_alloc&) {
    report.picture_failure = {text::Outcome::out_of_memory,
                              picture_name(report.output), ""};
    return;
  }
  OutputFile picture(files);
  picture.files_only();
  if (!picture.open(picture_policy(output, report.output), input, input_path)) {
    if (picture.not_a_file()) {
      report.warnings.push_back(
          {picture.name(), text::picture_not_a_file_warning()});
      return;
    }
    report.picture_failure = {text::Outcome::cant_open_output,
                              picture.open_failure_name(), picture.failure()};
    return;
  }
  if (picture.replaces_input() || picture.replaces(written)) {
    picture.discard();
    report.picture_failure = {text::Outcome::cant_open_output, picture.name(),
                              picture.replaces_input()
                                  ? text::picture_is_input_reason()
                                  : text::picture_is_output_reason()};
    return;
  }
  if (!picture.write(reinterpret_cast<const uint8_t*>(svg.data()),
                     svg.size()) ||
      picture.commit() != OutputFile::Commit::done) {
    picture.discard();
    report.picture_failure = {text::Outcome::write_error, picture.name(),
                              text::write_error_reason(picture.error())};
    return;
  }
  report.picture = picture.name();
  for (std::string& warning : picture.warnings()) {
    report.warnings.push_back({picture.name(), std::move(warning)});
  }
  std::string not_drawn = drawing.routes_not_drawn_warning();
  if (!not_drawn.empty()) {
    report.warnings.push_back({picture.name(), std::move(not_drawn)});
  }
}

// Converts what `reader` reads into `output`, a large output on a writing
// thread of its own. The thread is part of this call: it has ended, the
// write it was in finished and a block it had not begun dropped, by the
// time the call returns or throws, whatever the outcome, so that the output
// can only be committed or discarded once nothing writes to it.
convert::Result convert_into(io::ByteReader& reader, OutputFile& output,
                             const convert::TrackOptions& options,
                             convert::TrackObserver& observer) {
  io::ThreadedSink sink(output);
  io::ByteWriter writer(sink);
  return convert::convert_stream(reader, writer, options, observer);
}

// Converts the job's input into its output, telling what happens to
// `observer`, and with `draw` writes its picture beside it. With `seen`, an
// input met there before is not converted again, and one that is not is
// added.
FileReport convert_file(const Job& job, const convert::TrackOptions& options,
                        bool draw, convert::TrackObserver& observer,
                        FileSystem& files, SeenInputs* seen) {
  FileReport report;
  report.what = job.input;
  const std::filesystem::path input_path = path_from_utf8(job.input);
  InputFile input(input_path, files);
  if (!input.is_open()) return cant_open_input(job.input, input.error());
  if (seen) {
    if (const std::string* first = seen->find(input, input_path)) {
      report.same_as = *first;
      return report;
    }
    seen->add(input, input_path, job.input);
  }
  OutputFile output(files);
  if (!output.open(*job.output, input.identity(), input_path)) {
    report.outcome = text::Outcome::cant_open_output;
    report.what = output.open_failure_name();
    report.why = output.failure();
    return report;
  }

  // The picture is drawn as the routes are converted, and written once the
  // output is in place.
  std::optional<draw::Drawing> drawing;
  std::optional<convert::ObserverTee> both;
  if (draw) {
    drawing.emplace(job.input, options);
    both.emplace(observer, *drawing);
  }
  io::ByteReader reader(input);
  convert::Result result =
      convert_into(reader, output, options, both ? *both : observer);
  // The input is closed before the output replaces it: some systems cannot
  // replace a file that is still open.
  input.close();
  if (!result.ok()) {
    output.discard();
    report.outcome = text::outcome_of(result.status);
    if (result.status == convert::Status::write_error) {
      report.what = output.name();
      report.why = text::write_error_reason(output.error());
    } else {
      report.why =
          text::failure_reason(result.status, result.failure, input.error());
    }
    return report;
  }
  // Nothing after the end record is read or written.
  const std::optional<uint64_t> size = input.regular_size();
  const uint64_t after_end =
      size && *size > reader.position() ? *size - reader.position() : 0;
  const bool output_is_file = !output.is_direct();
  switch (output.commit(after_end)) {
    case OutputFile::Commit::done:
      break;
    case OutputFile::Commit::left_alone:
      report.outcome = text::Outcome::data_after_end;
      report.why = text::data_after_end_reason(after_end);
      return report;
    case OutputFile::Commit::failed:
      report.outcome = text::Outcome::write_error;
      report.what = output.name();
      report.why = text::write_error_reason(output.error());
      return report;
  }
  report.what = output.name();
  report.output = output.name();
  for (std::string& warning : output.warnings()) {
    report.warnings.push_back({output.name(), std::move(warning)});
  }
  // Converted to another name, what follows the end record is not copied,
  // as it never was; a person may not know it is there.
  if (after_end != 0) {
    report.warnings.push_back(
        {job.input, text::bytes_not_copied_warning(after_end)});
  }
  // A named output that got no ".gdb" for a '.' in its folder.
  const Replace* named = std::get_if<Replace>(&*job.output);
  if (named && dot_only_in_folder(named->path)) {
    report.warnings.push_back(
        {output.name(), text::written_without_gdb_warning()});
  }
  if (drawing && !output_is_file) {
    report.warnings.push_back(
        {output.name(), text::no_picture_for_special_output_warning()});
  } else if (drawing) {
    write_picture(*drawing, *job.output, input.identity(), input_path, files,
                  report);
  }
  return report;
}

}  // namespace

std::vector<Job> jobs_of(const CommandLine& command_line) {
  std::vector<Job> jobs;
  if (command_line.request == Request::convert) {
    jobs.push_back(
        {command_line.inputs.front(), false, Replace{command_line.output}});
    return jobs;
  }
  for (InputName& input : expand_wildcards(command_line.inputs)) {
    Job job{std::move(input.name), input.unmatched, std::nullopt};
    if (command_line.request == Request::batch) {
      job.output = batch_output(job.input, command_line.out_dir);
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

int run_jobs(const std::vector<Job>& jobs, const CommandLine& command_line,
             std::ostream& out, std::ostream& err,
             const Environment& environment) {
  const bool quiet = command_line.quiet;
  const bool verbose = command_line.verbose && !quiet;
  int status = text::EXIT_OK;
  SeenInputs seen(*environment.file_system);
  bool batch_run = false;
  uint64_t converted = 0;
  uint64_t failed = 0;
  uint64_t repeated = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    const bool listing = !job.output;
    const bool batch = !listing && std::holds_alternative<NewIn>(*job.output);
    batch_run = batch_run || batch;
    if (listing && i != 0 && !quiet) out << '\n';
    ConversionMessages::Settings settings;
    if (!quiet) {
      settings.messages = &out;
      settings.diagnostics = &err;
    }
    // The route lines on `err` name the output where it is known from the
    // start, else the input; in a batch, a line that names the input comes
    // before the first of them.
    settings.file =
        batch || listing ? job.input : std::get<Replace>(*job.output).path;
    if (batch) settings.heading = text::batch_heading(job.input);
    settings.capacity = command_line.options.capacity;
    settings.once_per_route = environment.terminal;
    settings.verbose = verbose;
    settings.no_limit_messages = verbose && environment.same_terminal;
    ConversionMessages messages(std::move(settings));
    // In a batch, a file's messages follow the line that names its output,
    // which is known only at the end.
    if (batch) messages.hold();
    FileReport report =
        job.unmatched
            ? unmatched_pattern(job.input)
            : run_guarded(job.input, [&] {
                return listing ? list_file(job.input, command_line.options,
                                           quiet, command_line.verbose, out,
                                           *environment.file_system)
                               : convert_file(job, command_line.options,
                                              command_line.draw, messages,
                                              *environment.file_system,
                                              batch ? &seen : nullptr);
              });
    if (!report.same_as.empty()) {
      ++repeated;
      if (!quiet) out << text::same_file_line(job.input, report.same_as);
      continue;
    }
    const bool picture_failed = report.picture_failure.has_value();
    if (batch && (!report.ok() || picture_failed || !quiet)) {
      out << text::batch_line(job.input, report.output, report.picture);
    }
    messages.release();
    if (!report.ok()) {
      ++failed;
      report_failure(report, out, err, listing);
      status = text::report_of(report.outcome).exit_status;
    } else if (!listing) {
      // A picture that failed fails its file, though the output stays.
      ++(picture_failed ? failed : converted);
      if (!quiet) {
        report_warnings(report, err);
        if (verbose || environment.error_terminal) {
          // In a batch on one terminal, the line above names the files.
          err << text::file_summary(job.input, report.output, messages.totals(),
                                    !(batch && environment.same_terminal));
        }
        out << text::report_of(report.outcome).message;
      }
      if (picture_failed) {
        FileReport picture;
        picture.outcome = report.picture_failure->outcome;
        picture.what = report.picture_failure->what;
        picture.why = report.picture_failure->why;
        report_failure(picture, out, err);
        status = text::report_of(picture.outcome).exit_status;
      }
    }
  }
  if (batch_run && jobs.size() > 1 && !quiet) {
    err << text::batch_summary(jobs.size(), converted, failed, repeated);
  }
  return status;
}

}  // namespace driver

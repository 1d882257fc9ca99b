// What a conversion tells a person besides the messages: a line for each
// route (-v), the summary of each file and of a batch. All of it goes to
// standard error.

#ifndef RTETRK_TEXT_SUMMARY_H_
#define RTETRK_TEXT_SUMMARY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/track_observer.h"

namespace text {

// What the routes of one file became, added up.
struct ConversionTotals {
  uint64_t routes = 0;
  uint64_t tracks = 0;
  uint64_t positions = 0;  // in all the tracks
  uint64_t cut = 0;        // routes
  uint64_t dropped = 0;    // link points, of the cut routes
  uint64_t split = 0;      // routes
  uint64_t split_tracks = 0;
  uint64_t simplified = 0;  // routes
  uint64_t kept = 0;        // routes kept before their tracks

  void add(const convert::RouteOutcome& route);
};

// A route's line with -v: its name, link points read and what became of it,
// e.g. `route "Trip": 7 link points -> 1 track of 5 positions`.
std::string route_line(const convert::RouteOutcome& route);

// The line on a cut route without -v, as a diagnostic naming `file`: the
// route's name, where its track ends and what was dropped.
std::string cut_route_line(std::string_view file,
                           const convert::RouteOutcome& route,
                           uint32_t capacity);

// The summary of one converted file, e.g. `trip.gdb -> out.gdb: 3 routes ->
// 4 tracks of 21873 positions; 1 route split into 2 tracks`.
// Without `named`, the line begins with the counts: in a batch on a
// terminal, the line just above it names the files.
std::string file_summary(std::string_view input, std::string_view output,
                         const ConversionTotals& totals, bool named = true);

// The line that names a file of a batch before its lines that come ahead of
// its output's name.
std::string batch_heading(std::string_view input);

// The last line of a batch of more than one file: `files` named, how many
// converted, failed, and were the same file as one named before.
std::string batch_summary(uint64_t files, uint64_t converted, uint64_t failed,
                          uint64_t repeated);

}  // namespace text

#endif  // RTETRK_TEXT_SUMMARY_H_

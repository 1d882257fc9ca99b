#include "text/summary.h"

#include "text/count.h"
#include "text/diagnostics.h"
#include "text/listing.h"
#include "text/utf8.h"

namespace text {

namespace {

// A name as the listing's name column shows it: cut to fit there.
std::string shown_name(std::string_view name, uint64_t name_bytes) {
  return fitted_name(name, name_bytes, LISTED_NAME_COLUMNS);
}

// A split route's track number `k` (from 2), as shown: the route's name as
// shown, with " #<k>" inside its quotes, or, where the name was cut short
// to fit, "... #<k>".
std::string shown_track_name(const std::string& route_name, uint64_t k) {
  const std::string suffix = " #" + number(k);
  if (!route_name.empty() && route_name.back() == '"') {
    return route_name.substr(0, route_name.size() - 1) + suffix + "\"";
  }
  return "\"..." + suffix + "\"";
}

std::string tracks_of(uint64_t tracks, uint64_t positions) {
  return count_of(tracks, "track") + " of " + count_of(positions, "position");
}

// The tracks of a split route, each named with its positions: all of them
// where there are few, else the first two, the full ones between and the
// last.
std::string split_tracks(const std::string& name,
                         const convert::TrackPlan& plan) {
  const std::string full = number(plan.full_track);
  std::string text = name + " of " + count_of(plan.full_track, "position");
  const uint64_t last = plan.tracks;
  if (last <= 4) {
    for (uint64_t k = 2; k < last; ++k) {
      text += ", " + shown_track_name(name, k) + " of " + full;
    }
  } else {
    text += ", " + shown_track_name(name, 2) + " to " +
            shown_track_name(name, last - 1) + " of " + full + " each";
  }
  return text + ", " + shown_track_name(name, last) + " of " +
         number(plan.last_track);
}

// Where a cut route's track ends and what it lacks: "the track ends before
// the route does, without its last 2 link points (from route point 3 "Via"
// on)", the route point where known.
std::string cut_short(const convert::RouteOutcome& route) {
  const uint64_t dropped = route.tracks.dropped;
  std::string text = "the track ends before the route does, without its last " +
                     (dropped == 1 ? std::string("link point")
                                   : number(dropped) + " link points");
  if (route.cut_at == 0) return text;
  return text + " (from route point " + number(route.cut_at) + " " +
         shown_name(route.cut_at_name, route.cut_at_name_bytes) + " on)";
}

}  // namespace

void ConversionTotals::add(const convert::RouteOutcome& route) {
  const convert::TrackPlan& plan = route.tracks;
  ++routes;
  tracks += plan.tracks;
  positions += plan.total_positions();
  if (plan.dropped != 0) {
    ++cut;
    dropped += plan.dropped;
  }
  if (plan.tracks > 1) {
    ++split;
    split_tracks += plan.tracks;
  }
  if (plan.simplified_from != 0) ++simplified;
  if (route.route_kept) ++kept;
}

std::string route_line(const convert::RouteOutcome& route) {
  const convert::TrackPlan& plan = route.tracks;
  const std::string name = shown_name(route.name, route.name.size());
  std::string line = "route " + name + ": " +
                     count_of(route.link_points, "link point") + " -> ";
  if (plan.tracks > 1) {
    line += count_of(plan.tracks, "track") + ": " + split_tracks(name, plan);
  } else {
    line += tracks_of(1, plan.last_track);
  }
  if (plan.dropped != 0) {
    line += ", cut: " + cut_short(route);
  }
  if (plan.simplified_from != 0) {
    line += ", simplified from " + number(plan.simplified_from);
    if (route.leg_starts_removed == 0) {
      line += "; every route point's start kept";
    } else {
      line += "; " + number(route.leg_starts_removed) + " of the " +
              number(route.leg_starts) +
              " positions where route points begin removed too";
    }
  }
  if (route.route_kept) {
    line += plan.tracks > 1 ? "; the route is kept before its tracks"
                            : "; the route is kept before its track";
  }
  return line + "\n";
}

std::string cut_route_line(std::string_view file,
                           const convert::RouteOutcome& route,
                           uint32_t capacity) {
  return diagnostic(file, "route " + shown_name(route.name, route.name.size()) +
                              " cut to " + count_of(capacity, "position") +
                              ": " + cut_short(route) +
                              "; --split or --simplify keep them");
}

std::string file_summary(std::string_view input, std::string_view output,
                         const ConversionTotals& totals, bool named) {
  std::string line =
      named ? printable_name(input) + " -> " + printable_name(output) + ": "
            : "";
  if (totals.routes == 0) return line + "0 routes, every record copied\n";
  line += count_of(totals.routes, "route") + " -> " +
          tracks_of(totals.tracks, totals.positions);
  if (totals.cut != 0) {
    line += "; " + count_of(totals.cut, "route") + " cut, " +
            count_of(totals.dropped, "link point") + " dropped";
  }
  if (totals.split != 0) {
    line += "; " + count_of(totals.split, "route") + " split into " +
            count_of(totals.split_tracks, "track");
  }
  if (totals.simplified != 0) {
    line += "; " + count_of(totals.simplified, "route") + " simplified";
  }
  // Every route is kept, or none.
  if (totals.kept != 0) {
    line += totals.kept == 1 ? "; the route kept before its tracks"
                             : "; the routes kept before their tracks";
  }
  return line + "\n";
}

std::string batch_heading(std::string_view input) {
  return printable_name(input) + ":\n";
}

std::string batch_summary(uint64_t files, uint64_t converted, uint64_t failed,
                          uint64_t repeated) {
  std::string line = count_of(files, "file") + ": " + number(converted) +
                     " converted, " + number(failed) + " failed";
  if (repeated != 0) line += ", " + number(repeated) + " named again";
  return line + "\n";
}

}  // namespace text

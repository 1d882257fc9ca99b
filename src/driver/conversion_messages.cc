/*
 * Tells a conversion's progress through TrackObserver callbacks. link_points_dropped() either
 * prints limit messages at once or, between hold() and release(), only counts them in held_.
 * route_done() adds every route to the totals and may print a line for it. The batch heading goes
 * out before the first line printed and only once.
 */
#include "driver/conversion_messages.h"

#include <algorithm>
#include <utility>

#include "text/messages.h"
#include "text/summary.h"

namespace driver {

namespace {

// Prints the limit message `count` times, many to a write.
void print_limit_messages(std::ostream& messages, uint64_t count) {
  constexpr size_t MESSAGE_BYTES = sizeof text::ROUTE_POINT_LIMIT_MESSAGE - 1;
  constexpr size_t MESSAGES_A_WRITE = 256;
  static const std::string block = [] {
    std::string text;
    for (size_t i = 0; i < MESSAGES_A_WRITE; ++i)
      text += text::ROUTE_POINT_LIMIT_MESSAGE;
    return text;
  }();
  while (count != 0) {
    // At most 256 copies are written at a time from one prebuilt block, so 600 messages go out as
    // writes of 256, 256 and 88.
    const size_t now =
        static_cast<size_t>(std::min<uint64_t>(count, MESSAGES_A_WRITE));
    messages.write(block.data(),
                   static_cast<std::streamsize>(now * MESSAGE_BYTES));
    count -= now;
  }
}

}  // namespace

ConversionMessages::ConversionMessages(Settings settings)
    : settings_(std::move(settings)) {}

bool ConversionMessages::wants_route_points() const {
  // Where a cut route's track ends is told, but only with -v: following
  // the route points costs time on every route.
  return settings_.diagnostics && settings_.verbose;
}

void ConversionMessages::link_points_dropped(uint64_t count) {
  if (!settings_.messages || settings_.no_limit_messages) return;
  if (settings_.once_per_route) {
    if (told_) return;
    // On a terminal only a route's first drop is told, as one message however many points were
    // dropped; route_done() clears told_ for the next route.
    count = 1;
    told_ = true;
  }
  if (holding_) {
    held_ += count;
  } else {
    print_limit_messages(*settings_.messages, count);
  }
}

void ConversionMessages::release() {
  holding_ = false;
  if (settings_.messages) print_limit_messages(*settings_.messages, held_);
  held_ = 0;
}

void ConversionMessages::route_done(const convert::RouteOutcome& route) {
  told_ = false;
  totals_.add(route);
  std::ostream* const err = settings_.diagnostics;
  // Without -v, only routes that dropped link points get a line, but the totals above still count
  // every route.
  if (!err || (!settings_.verbose && route.tracks.dropped == 0)) return;
  if (!heading_printed_ && !settings_.heading.empty()) {
    *err << settings_.heading;
    heading_printed_ = true;
  }
  *err << (settings_.verbose ? text::route_line(route)
                             : text::cut_route_line(settings_.file, route,
                                                    settings_.capacity));
}

}  // namespace driver

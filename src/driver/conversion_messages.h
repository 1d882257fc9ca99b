// What a conversion tells as it runs: the limit message on standard output
// for each link point dropped at the capacity, and on standard error a line
// for each route that was cut, or with -v for every route; and what the
// routes became, added up for the file's summary.

#ifndef RTETRK_DRIVER_CONVERSION_MESSAGES_H_
#define RTETRK_DRIVER_CONVERSION_MESSAGES_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "convert/track_observer.h"
#include "text/summary.h"

namespace driver {

class ConversionMessages : public convert::TrackObserver {
 public:
  struct Settings {
    // Where the limit messages go, and the route lines; null for nothing.
    std::ostream* messages = nullptr;
    std::ostream* diagnostics = nullptr;
    // The file that a cut route's line names.
    std::string file;
    uint32_t capacity = 0;
    // A person reads the messages on a terminal: the limit message is
    // printed once for each cut route, when its first link point is
    // dropped, not once for each.
    bool once_per_route = false;
    // A line for every route (-v) in place of the cut routes' lines.
    bool verbose = false;
    // The route lines take the limit messages' place: both streams are the
    // same terminal, and a person reads every route's line there.
    bool no_limit_messages = false;
    // Printed on `diagnostics` before the first route line, if not empty: in
    // a batch, the line that names the file ahead of its output's name.
    std::string heading;
  };

  // The streams must outlive this object.
  explicit ConversionMessages(Settings settings);

  // From now on the limit messages are counted, not printed, until
  // release() prints them: in a batch, a file's messages follow the line
  // that names its output, which is known only at the end.
  void hold() { holding_ = true; }
  void release();

  bool wants_route_points() const override;
  void link_points_dropped(uint64_t count) override;
  void route_done(const convert::RouteOutcome& route) override;

  // What the routes told so far became.
  const text::ConversionTotals& totals() const { return totals_; }

 private:
  const Settings settings_;
  bool told_ = false;  // the limit message, for the route being read
  bool holding_ = false;
  bool heading_printed_ = false;
  uint64_t held_ = 0;  // limit messages not printed yet
  text::ConversionTotals totals_;
};

}  // namespace driver

#endif  // RTETRK_DRIVER_CONVERSION_MESSAGES_H_

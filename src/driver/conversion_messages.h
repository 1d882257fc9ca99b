// What a conversion tells as it runs: the limit message on standard output
// for each link point dropped at the capacity, and a line on standard error
// for each route that was cut.

#ifndef RTETRK_DRIVER_CONVERSION_MESSAGES_H_
#define RTETRK_DRIVER_CONVERSION_MESSAGES_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "convert/track_observer.h"

namespace driver {

class ConversionMessages : public convert::TrackObserver {
 public:
  // The limit messages go to `messages` and the cut routes' lines, which
  // name `output` and the track capacity, to `diagnostics`; either may be
  // null, for nothing. With `once_per_route` (a person reads the messages
  // on a terminal), the limit message is printed once for each cut route,
  // when its first link point is dropped, not once for each. The streams
  // must outlive this object.
  ConversionMessages(std::ostream* messages, std::ostream* diagnostics,
                     std::string output, uint32_t capacity,
                     bool once_per_route = false);

  // From now on the limit messages are counted, not printed, until
  // release() prints them: in a batch, a file's messages follow the line
  // that names its output, which is known only at the end.
  void hold() { holding_ = true; }
  void release();

  void link_points_dropped(uint64_t count) override;
  void route_cut(std::string_view name, uint64_t dropped) override;

 private:
  std::ostream* const messages_;
  std::ostream* const diagnostics_;
  const std::string output_;
  const uint32_t capacity_;
  const bool once_per_route_;
  bool told_ = false;  // the limit message, for the route being read
  bool holding_ = false;
  uint64_t held_ = 0;  // limit messages not printed yet
};

}  // namespace driver

#endif  // RTETRK_DRIVER_CONVERSION_MESSAGES_H_

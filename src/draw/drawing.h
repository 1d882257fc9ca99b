// A picture of what a conversion did to each route, as an SVG document: for
// each route a panel with the route's path, the tracks written over it, and
// what was cut off or simplified away.

#ifndef RTETRK_DRAW_DRAWING_H_
#define RTETRK_DRAW_DRAWING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/track_observer.h"
#include "convert/track_options.h"

namespace draw {

// How large a picture may grow, whatever the input.
struct DrawLimits {
  size_t panel_bytes = size_t{1} << 20;  // one route's panel
  size_t panels = 200;
  size_t total_bytes = size_t{16} << 20;  // the whole document
};

// Watches a conversion (pass it as, or with convert::ObserverTee beside, the
// conversion's observer) and draws each route as it is done. It holds one
// route's thinned geometry at a time, and the panels drawn so far.
class Drawing : public convert::TrackObserver {
 public:
  // `heading` is the file's name as bytes, shown as the picture's heading.
  Drawing(std::string_view heading, const convert::TrackOptions& options,
          const DrawLimits& limits = {});
  ~Drawing() override;

  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  void route_done(const convert::RouteOutcome& route) override;

  // The whole SVG document, with the panels of the routes drawn so far.
  std::string svg() const;

  // Routes left out because the picture was full (DrawLimits).
  uint64_t routes_not_drawn() const { return routes_not_drawn_; }

 private:
  std::string heading_;
  convert::TrackOptions options_;
  DrawLimits limits_;
  std::string panels_;
  uint64_t panel_count_ = 0;
  uint64_t routes_not_drawn_ = 0;
};

}  // namespace draw

#endif  // RTETRK_DRAW_DRAWING_H_

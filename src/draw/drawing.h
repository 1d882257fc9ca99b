// A picture of what a conversion did to each route, as an SVG document: for
// each route a panel with the route's path, the tracks written over it, and
// what was cut off or simplified away.
//
// The positions are drawn as the signed 32-bit values they are, no unit
// assumed: the first coordinate up, the second to the right, one scale for
// both axes within a panel. A panel shows what its size can show: the
// lines are thinned to its pixels as they come, so that a route of any
// length is held, and drawn, within a bounded size.

#ifndef RTETRK_DRAW_DRAWING_H_
#define RTETRK_DRAW_DRAWING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/track_observer.h"
#include "convert/track_options.h"

namespace draw {

// How large a picture may grow, whatever the input.
struct DrawLimits {
  size_t panel_bytes = size_t{1} << 20;  // one route's panel
  size_t panels = 200;
  size_t total_bytes = size_t{16} << 20;  // the whole document
};

// A position as drawn: its coordinates as signed values, and for a split
// route's tracks the track (from 1) whose line leaves it.
struct DrawnPoint {
  int32_t up = 0;     // the first coordinate
  int32_t right = 0;  // the second
  uint32_t track = 0;
};

// The bounding box of a route's link points, and the scale that fits it in
// a panel.
struct Frame {
  bool empty = true;
  int32_t min_up = 0, max_up = 0, min_right = 0, max_right = 0;

  void add(const DrawnPoint& point) {
    if (empty) {
      min_up = max_up = point.up;
      min_right = max_right = point.right;
      empty = false;
      return;
    }
    if (point.up < min_up) min_up = point.up;
    if (point.up > max_up) max_up = point.up;
    if (point.right < min_right) min_right = point.right;
    if (point.right > max_right) max_right = point.right;
  }
  // Units of a coordinate to a pixel at the scale that fits the box in a
  // plot of at most `width` by `height` pixels; 1 for a single position.
  double units_per_pixel(int width, int height) const;
  // The cell of a grid of 1 / per_unit units that holds `point`.
  std::pair<int64_t, int64_t> cell(const DrawnPoint& point,
                                   double per_unit) const {
    return {static_cast<int64_t>(
                (static_cast<double>(point.right) - min_right) * per_unit),
            static_cast<int64_t>((static_cast<double>(point.up) - min_up) *
                                 per_unit)};
  }
};

// One line (or set of dots) of a panel: positions in order, thinned to the
// pixels of the panel whenever more than twice `budget` are held, so that
// at most 2 * budget are ever held and at most `budget` are drawn.
class ThinnedLine {
 public:
  explicit ThinnedLine(size_t budget = 0) : budget_(budget) {}

  void set_budget(size_t budget) { budget_ = budget; }
  size_t budget() const { return budget_; }
  void clear() {
    points_.clear();
    coarser_ = 0;
  }
  bool empty() const { return points_.empty(); }
  const std::vector<DrawnPoint>& points() const { return points_; }
  DrawnPoint& back() { return points_.back(); }

  void add(const DrawnPoint& point, const Frame& frame) {
    if (points_.size() >= 2 * budget_) thin(frame, budget_);
    points_.push_back(point);
  }

  // Makes the next thin() start from a grid of pixels again.
  void start_fine() { coarser_ = 0; }

  // Keeps of each run of positions that fall in one cell of a grid of
  // frame's pixels the first, and the last position of all, coarsening the
  // grid until at most `target` are left (never fewer than the two ends).
  void thin(const Frame& frame, size_t target);

 private:
  void thin_to_cells(const Frame& frame, double cell);

  size_t budget_;
  std::vector<DrawnPoint> points_;
  int coarser_ = 0;  // how many times the grid doubled the last time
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

  bool wants_geometry() const override { return true; }
  void route_begun() override;
  void link_points(const convert::Position* positions, size_t count,
                   size_t beyond) override;
  void route_point_begun(const convert::RoutePointStart& start) override;
  void positions_removed(const convert::Position* positions,
                         size_t count) override;
  void track_written(const convert::Position* positions, size_t count) override;
  void route_done(const convert::RouteOutcome& route) override;

  // The whole SVG document, with the panels of the routes drawn so far.
  std::string svg() const;

  // Routes left out because the picture was full (DrawLimits).
  uint64_t routes_not_drawn() const { return routes_not_drawn_; }
  // The warning that says so, naming this drawing's limits; empty when
  // every route was drawn.
  std::string routes_not_drawn_warning() const;

 private:
  // A route point's first link point, with the tooltip that names it.
  struct RoutePointMark {
    DrawnPoint point;
    std::string title;
  };

  // Writes the heading and the key to `head`; returns where they end.
  static int write_heading(std::string& head, std::string_view heading,
                           convert::LongRoute way);
  void clear_route();
  void add_route_point_mark(const DrawnPoint& point);
  // The route's panel at `top`, and its `height`; thins the route's lines
  // in place to what the panel shows.
  std::string panel(const convert::RouteOutcome& route, int top, int& height);

  DrawLimits limits_;
  std::string head_;  // the heading and the key
  std::string panels_;
  uint64_t panel_count_ = 0;
  uint64_t routes_not_drawn_ = 0;
  int height_ = 0;  // of the heading and the panels so far

  // The route being read; nothing of it is kept once it is done, or when
  // the picture is already full (skipping_).
  bool skipping_ = false;
  Frame frame_;
  ThinnedLine path_;     // every link point
  ThinnedLine cut_;      // from the track's last position on, when cut
  ThinnedLine tracks_;   // the tracks' positions, tagged with their track
  ThinnedLine removed_;  // simplified away
  ThinnedLine joins_;    // where a split route's tracks join
  std::vector<RoutePointMark> route_points_;
  size_t route_point_budget_ = 0;  // marks held
  uint64_t route_point_candidates_ = 0;
  uint64_t mark_step_ = 1;
  size_t route_point_bytes_ = 0;  // drawn
  uint32_t tracks_written_ = 0;
  bool have_last_kept_ = false;
  DrawnPoint last_kept_;  // the last link point within a cut route's track
  // A route point has begun whose first link point has not come yet.
  bool route_point_pending_ = false;
  uint32_t route_point_number_ = 0;
  std::string route_point_name_;
  uint64_t route_point_name_bytes_ = 0;
};

}  // namespace draw

#endif  // RTETRK_DRAW_DRAWING_H_

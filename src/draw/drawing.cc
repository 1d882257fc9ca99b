#include "draw/drawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "text/count.h"
#include "text/diagnostics.h"
#include "text/listing.h"
#include "text/summary.h"
#include "text/utf8.h"

namespace draw {

namespace {

// The document's layout, in pixels: panels stacked under a heading, each a
// caption over a plot of PLOT_WIDTH by up to PLOT_HEIGHT pixels.
constexpr int WIDTH = 600;
constexpr int MARGIN = 20;
constexpr int PLOT_PAD = 8;  // inside the plot's frame, for the marks
constexpr int PLOT_WIDTH = WIDTH - 2 * MARGIN - 2 * PLOT_PAD;
constexpr int PLOT_HEIGHT = 400;
constexpr int PLOT_MIN_HEIGHT = 120;
// How many times the grid that thins a line may double, from one pixel.
constexpr int MAX_COARSER_GRID = 3;
constexpr int LINE_HEIGHT = 15;
constexpr int HEADING_HEIGHT = 58;  // above the key
constexpr int KEY_ROW_HEIGHT = 18;
// A line of 12-pixel monospace text within the plot's width.
constexpr size_t TEXT_COLUMNS = 76;
constexpr size_t CAPTION_LINES = 8;
// Where route points crowd, one is marked to a square of this many pixels.
constexpr int64_t MARK_ROOM = 6;
// A route point's name in its tooltip.
constexpr size_t ROUTE_POINT_NAME_COLUMNS = 60;
// What a panel holds besides its lines and marks: caption, frame, tags.
constexpr size_t PANEL_FIXED_BYTES = 4096;
// Room kept in the whole document for the line on routes not drawn.
constexpr size_t FOOTER_BYTES = 256;

// The colours: grey for the route, one per track of a split route in turn
// (the first for a route of one track), red for what a cut dropped.
constexpr const char* ROUTE_COLOUR = "#a0a0a0";
constexpr const char* TRACK_COLOURS[] = {"#1f66c2", "#2e9a3e", "#8d3fc4",
                                         "#d07a00", "#0e8f8f", "#c2186a"};
constexpr size_t TRACK_COLOUR_COUNT =
    sizeof TRACK_COLOURS / sizeof TRACK_COLOURS[0];
constexpr const char* CUT_COLOUR = "#d62020";

size_t colour_of(uint32_t track) {
  return (track == 0 ? 0 : track - 1) % TRACK_COLOUR_COUNT;
}

const char* track_colour(uint32_t track) {
  return TRACK_COLOURS[colour_of(track)];
}

void put(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Text already made printable (text::printable_name() and the like), made
// fit for XML: markup characters as references; U+FFFE and U+FFFF, which XML
// does not allow, and any control byte, which XML 1.0 can't hold even as a
// reference, as the \xNN of their bytes that the tool shows for bytes it
// does not print.
std::string xml_text(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  auto hex = [&](uint8_t byte) {
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0x0F];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    switch (byte) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      hex(byte);
    } else if (byte == 0xEF && i + 2 < text.size() &&
               static_cast<uint8_t>(text[i + 1]) == 0xBF &&
               (static_cast<uint8_t>(text[i + 2]) & 0xFE) == 0xBE) {
      for (size_t k = 0; k < 3; ++k) hex(static_cast<uint8_t>(text[i + k]));
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// Printable text cut to `columns`, with "..." where it was cut.
std::string fitted(std::string shown, size_t columns) {
  if (text::display_columns(shown) <= columns) return shown;
  shown.resize(text::fitting_prefix(shown, columns - 3));
  return shown + "...";
}

// Printable text in lines of at most `columns`, broken at spaces, at most
// `max_lines` of them (the last cut short where more would be needed).
std::vector<std::string> wrapped(std::string_view shown, size_t columns,
                                 size_t max_lines) {
  std::vector<std::string> lines(1);
  size_t used = 0;  // the columns of the last line
  size_t start = 0;
  while (start < shown.size()) {
    size_t end = shown.find(' ', start);
    if (end == std::string_view::npos) end = shown.size();
    const std::string_view word = shown.substr(start, end - start);
    const size_t width = text::display_columns(word);
    if (!lines.back().empty() && used + 1 + width > columns) {
      if (lines.size() == max_lines) {
        lines.back() = fitted(lines.back() + " " + std::string(word), columns);
        return lines;
      }
      lines.emplace_back();
      used = 0;
    }
    std::string& line = lines.back();
    if (!line.empty()) {
      line += ' ';
      ++used;
    }
    line.append(word.data(), word.size());
    used += width;
    // A word longer than a line is cut short.
    if (used > columns) {
      line = fitted(std::move(line), columns);
      used = columns;
    }
    start = end + 1;
  }
  return lines;
}

DrawnPoint drawn(const convert::Position& position, uint32_t track = 0) {
  return {static_cast<int32_t>(position.first),
          static_cast<int32_t>(position.second), track};
}

// Where the route's coordinates go in a panel.
struct Mapping {
  double scale = 0;  // pixels per unit; 0 for a single position
  double left = 0, top = 0;
  int32_t min_right = 0, max_up = 0;
  int plot_height = PLOT_MIN_HEIGHT;

  Mapping(const Frame& frame, int plot_top) {
    const double width = static_cast<double>(frame.max_right) - frame.min_right;
    const double height = static_cast<double>(frame.max_up) - frame.min_up;
    if (!frame.empty && (width != 0 || height != 0)) {
      scale = 1 / frame.units_per_pixel(PLOT_WIDTH, PLOT_HEIGHT);
    }
    plot_height =
        std::max(PLOT_MIN_HEIGHT, static_cast<int>(std::ceil(height * scale)));
    plot_height = std::min(plot_height, PLOT_HEIGHT);
    left = MARGIN + PLOT_PAD + (PLOT_WIDTH - width * scale) / 2;
    top = plot_top + PLOT_PAD + (plot_height - height * scale) / 2;
    min_right = frame.min_right;
    max_up = frame.max_up;
  }

  int64_t x(const DrawnPoint& point) const {
    return std::lround(left +
                       (static_cast<double>(point.right) - min_right) * scale);
  }
  int64_t y(const DrawnPoint& point) const {
    return std::lround(top + (static_cast<double>(max_up) - point.up) * scale);
  }
};

struct Pixel {
  int64_t x, y;
  uint32_t track;
  bool operator==(const Pixel& other) const {
    return x == other.x && y == other.y;
  }
};

// The points in pixels, a run on the same pixel as one (carrying the last
// one's track: the line leaves the pixel from there).
std::vector<Pixel> pixels(const std::vector<DrawnPoint>& points,
                          const Mapping& mapping) {
  std::vector<Pixel> out;
  out.reserve(points.size());
  for (const DrawnPoint& point : points) {
    const Pixel pixel{mapping.x(point), mapping.y(point), point.track};
    if (!out.empty() && out.back() == pixel) {
      out.back().track = pixel.track;
    } else {
      out.push_back(pixel);
    }
  }
  return out;
}

void put_pair(std::string& out, const Pixel& pixel) {
  put(out, pixel.x);
  out += ' ';
  put(out, pixel.y);
}

// A path's data for a line through the pixels; a single pixel as a dot
// (a segment of no length, which round caps draw).
std::string line_data(const std::vector<Pixel>& line) {
  std::string data;
  if (line.empty()) return data;
  data += 'M';
  put_pair(data, line[0]);
  if (line.size() == 1) return data + "h0";
  data += 'L';
  for (size_t i = 1; i < line.size(); ++i) {
    if (i != 1) data += ' ';
    put_pair(data, line[i]);
  }
  return data;
}

// A path's data for a dot at each pixel.
std::string dots_data(const std::vector<Pixel>& dots) {
  std::string data;
  for (const Pixel& dot : dots) {
    data += 'M';
    put_pair(data, dot);
    data += "h0";
  }
  return data;
}

void put_path(std::string& out, const std::string& data,
              std::string_view attributes, std::string_view cap = "round") {
  if (data.empty()) return;
  out += "<path fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"";
  out.append(cap.data(), cap.size());
  out += "\" ";
  out.append(attributes.data(), attributes.size());
  out += " d=\"";
  out += data;
  out += "\"/>\n";
}

// A sample of a line, and its label, in the key.
void put_key(std::string& out, int& x, int& y, std::string_view sample,
             std::string_view label) {
  const int width = 34 + static_cast<int>(label.size()) * 7 + 14;
  if (x != MARGIN && x + width > WIDTH - MARGIN) {
    x = MARGIN;
    y += KEY_ROW_HEIGHT;
  }
  std::string shape(sample);
  // The sample's {x} and {y}: where it starts, and its middle line.
  const std::pair<std::string_view, int> fields[] = {
      {"{x}", x}, {"{x2}", x + 24}, {"{xm}", x + 12}, {"{y}", y - 4}};
  for (const auto& [field, value] : fields) {
    for (size_t at; (at = shape.find(field)) != std::string::npos;) {
      shape.replace(at, field.size(), std::to_string(value));
    }
  }
  out += shape;
  out += "<text x=\"" + std::to_string(x + 32) + "\" y=\"" + std::to_string(y) +
         "\">" + std::string(label) + "</text>\n";
  x += width;
}

// The key to the colours and marks that a drawing of routes that go `way`
// uses, and where it ends.
struct Key {
  std::string text;
  int bottom = 0;
};

Key make_key(convert::LongRoute way) {
  Key key;
  int x = MARGIN, y = HEADING_HEIGHT + 4;
  const std::string line_sample =
      "<path d=\"M{x} {y}H{x2}\" fill=\"none\" stroke-linecap=\"round\" ";
  put_key(key.text, x, y, line_sample + "stroke=\"" + ROUTE_COLOUR + "\"/>",
          "route");
  put_key(
      key.text, x, y,
      line_sample + "stroke-width=\"2\" stroke=\"" + TRACK_COLOURS[0] + "\"/>",
      way == convert::LongRoute::split ? "track 1" : "track");
  if (way == convert::LongRoute::split) {
    put_key(key.text, x, y,
            line_sample + "stroke-width=\"2\" stroke=\"" + TRACK_COLOURS[1] +
                "\"/>",
            "track 2, ...");
    put_key(key.text, x, y,
            "<path d=\"M{xm} {y}h0\" stroke-linecap=\"square\" "
            "stroke=\"#222222\" stroke-width=\"9\"/><path d=\"M{xm} {y}h0\" "
            "stroke-linecap=\"square\" stroke=\"#ffffff\" "
            "stroke-width=\"5\"/>",
            "where tracks join");
  }
  if (way == convert::LongRoute::cut) {
    put_key(key.text, x, y,
            line_sample +
                "stroke-width=\"2\" stroke-dasharray=\"6 4\" "
                "stroke=\"" +
                CUT_COLOUR + "\"/>",
            "cut off");
  }
  if (way == convert::LongRoute::simplify) {
    put_key(key.text, x, y,
            "<path d=\"M{x} {y}h0M{xm} {y}h0M{x2} {y}h0\" "
            "stroke-linecap=\"round\" stroke=\"#6b8fcf\" "
            "stroke-opacity=\"0.45\" stroke-width=\"3\"/>",
            "removed by simplifying");
  }
  put_key(key.text, x, y,
          "<circle cx=\"{xm}\" cy=\"{y}\" r=\"3\" fill=\"#ffffff\" "
          "stroke=\"#222222\" stroke-width=\"1.2\"/>",
          "route point's start");
  key.bottom = y + 12;
  return key;
}

// Made once for each way.
const Key& key_of(convert::LongRoute way) {
  static const Key keys[] = {make_key(convert::LongRoute::cut),
                             make_key(convert::LongRoute::split),
                             make_key(convert::LongRoute::simplify)};
  return keys[static_cast<int>(way)];
}

}  // namespace

double Frame::units_per_pixel(int width, int height) const {
  if (empty) return 1;
  const double across = static_cast<double>(max_right) - min_right;
  const double along = static_cast<double>(max_up) - min_up;
  const double units = std::max(across / width, along / height);
  return units > 0 ? units : 1;
}

void ThinnedLine::thin_to_cells(const Frame& frame, double cell) {
  const size_t count = points_.size();
  size_t kept = 0;
  int64_t last_x = 0, last_y = 0;
  // Every point lies in the frame: the offsets are not negative, and a
  // conversion to an integer rounds them down.
  const double per_unit = 1 / cell;
  for (size_t i = 0; i < count; ++i) {
    const DrawnPoint point = points_[i];
    const auto [x, y] = frame.cell(point, per_unit);
    if (kept == 0 || x != last_x || y != last_y || i + 1 == count) {
      points_[kept++] = point;
      last_x = x;
      last_y = y;
    } else {
      // The line leaves the cell from here: with this one's track.
      points_[kept - 1].track = point.track;
    }
  }
  points_.resize(kept);
}

void ThinnedLine::thin(const Frame& frame, size_t target) {
  target = std::max<size_t>(target, 2);
  // A line keeps its shape to the pixel, or to a few pixels where it winds
  // back and forth a lot. A line that needed a coarser grid the last time
  // likely needs it again: the grid starts one step finer than that.
  if (coarser_ > 0) --coarser_;
  double cell = frame.units_per_pixel(PLOT_WIDTH, PLOT_HEIGHT) *
                static_cast<double>(1 << coarser_);
  for (; coarser_ <= MAX_COARSER_GRID; ++coarser_, cell *= 2) {
    thin_to_cells(frame, cell);
    if (points_.size() <= target) return;
  }
  coarser_ = MAX_COARSER_GRID;
  // A line that leaps about the whole plot, with no shape a grid could keep:
  // evenly spaced positions of it stay, and its last.
  if (points_.size() <= target) return;
  const size_t step = (points_.size() + target - 2) / (target - 1);
  size_t kept = 0;
  for (size_t i = 0; i < points_.size(); i += step)
    points_[kept++] = points_[i];
  if ((kept - 1) * step != points_.size() - 1) {
    points_[kept++] = points_.back();
  }
  points_.resize(kept);
}

Drawing::Drawing(std::string_view heading, const convert::TrackOptions& options,
                 const DrawLimits& limits)
    : limits_(limits) {
  // Each line's share of a panel, by the bytes that a point takes at most:
  // "M123 456L" for a line, a new piece of path where a split route's
  // colour changes, "M123 456h0" for a dot, twice that for a join (drawn
  // twice).
  const size_t room = limits_.panel_bytes > PANEL_FIXED_BYTES
                          ? limits_.panel_bytes - PANEL_FIXED_BYTES
                          : 0;
  path_.set_budget(room * 30 / 100 / 9);
  tracks_.set_budget(room * 28 / 100 / 18);
  cut_.set_budget(room * 12 / 100 / 9);
  removed_.set_budget(room * 10 / 100 / 11);
  joins_.set_budget(room * 5 / 100 / 22);
  route_point_bytes_ = room * 15 / 100;
  route_point_budget_ = std::max<size_t>(route_point_bytes_ / 300, 1);
  height_ = write_heading(head_, heading, options.long_route);
}

Drawing::~Drawing() = default;

void Drawing::clear_route() {
  frame_ = Frame{};
  path_.clear();
  cut_.clear();
  tracks_.clear();
  removed_.clear();
  joins_.clear();
  route_points_.clear();
  route_point_candidates_ = 0;
  mark_step_ = 1;
  tracks_written_ = 0;
  have_last_kept_ = false;
  route_point_pending_ = false;
}

void Drawing::route_begun() {
  clear_route();
  skipping_ = panel_count_ >= limits_.panels;
}

void Drawing::link_points(const convert::Position* positions, size_t count,
                          size_t beyond) {
  if (skipping_ || count == 0) return;
  if (route_point_pending_) {
    frame_.add(drawn(positions[0]));
    add_route_point_mark(drawn(positions[0]));
    route_point_pending_ = false;
  }
  if (beyond != 0) {
    last_kept_ = drawn(positions[beyond - 1]);
    have_last_kept_ = true;
  }
  for (size_t i = 0; i < count; ++i) {
    const DrawnPoint point = drawn(positions[i]);
    frame_.add(point);
    if (path_.empty() || path_.back().up != point.up ||
        path_.back().right != point.right) {
      path_.add(point, frame_);
    }
    if (i >= beyond) {
      // The cut part starts where the track ended.
      if (cut_.empty() && have_last_kept_) cut_.add(last_kept_, frame_);
      cut_.add(point, frame_);
    }
  }
}

void Drawing::route_point_begun(const convert::RoutePointStart& start) {
  if (skipping_) return;
  route_point_pending_ = true;
  route_point_number_ = start.number;
  route_point_name_.assign(start.name.data(), start.name.size());
  route_point_name_bytes_ = start.name_bytes;
}

void Drawing::add_route_point_mark(const DrawnPoint& point) {
  // Of a route with more route points than a panel marks, every
  // mark_step_-th is taken, the step doubling each time the marks held
  // are halved, so that those kept are spread evenly along the route.
  const bool taken = route_point_candidates_++ % mark_step_ == 0;
  if (!taken) return;
  // A route point on the pixel of the one marked before is not marked.
  if (!route_points_.empty()) {
    const DrawnPoint& last = route_points_.back().point;
    const double per_unit = 1 / frame_.units_per_pixel(PLOT_WIDTH, PLOT_HEIGHT);
    if (frame_.cell(last, per_unit) == frame_.cell(point, per_unit)) return;
  }
  if (route_points_.size() >= 2 * route_point_budget_) {
    size_t kept = 1;
    for (size_t i = 2; i < route_points_.size(); i += 2) {
      route_points_[kept++] = std::move(route_points_[i]);
    }
    route_points_.resize(kept);
    mark_step_ *= 2;
  }
  route_points_.push_back(
      {point, "route point " + text::number(route_point_number_) + " " +
                  text::fitted_name(route_point_name_, route_point_name_bytes_,
                                    ROUTE_POINT_NAME_COLUMNS)});
}

void Drawing::positions_removed(const convert::Position* positions,
                                size_t count) {
  if (skipping_) return;
  for (size_t i = 0; i < count; ++i) removed_.add(drawn(positions[i]), frame_);
}

void Drawing::track_written(const convert::Position* positions, size_t count) {
  if (skipping_ || count == 0) return;
  const uint32_t track = ++tracks_written_;
  size_t i = 0;
  if (track > 1 && !tracks_.empty()) {
    // The first position is the one the track before ended with, kept as
    // the last one held: from there on the line is this track's.
    tracks_.back().track = track;
    joins_.add(drawn(positions[0]), frame_);
    i = 1;
  }
  for (; i < count; ++i) tracks_.add(drawn(positions[i], track), frame_);
}

void Drawing::route_done(const convert::RouteOutcome& route) {
  if (!skipping_) {
    int height = 0;
    const std::string drawn_panel = panel(route, height_, height);
    const size_t total = head_.size() + panels_.size() + FOOTER_BYTES;
    if (drawn_panel.size() <= limits_.panel_bytes &&
        total + drawn_panel.size() <= limits_.total_bytes) {
      panels_ += drawn_panel;
      height_ += height;
      ++panel_count_;
      clear_route();
      return;
    }
  }
  ++routes_not_drawn_;
  clear_route();
}

std::string Drawing::panel(const convert::RouteOutcome& route, int top,
                           int& height) {
  std::string out = "<g class=\"panel\">\n";
  // The caption: the route's line as -v prints it.
  std::string line = text::route_line(route);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  const std::vector<std::string> caption =
      wrapped(line, TEXT_COLUMNS, CAPTION_LINES);
  int y = top + 22;
  for (const std::string& text : caption) {
    out += "<text x=\"" + std::to_string(MARGIN) + "\" y=\"" +
           std::to_string(y) + "\">" + xml_text(text) + "</text>\n";
    y += LINE_HEIGHT;
  }
  const int plot_top = y - 8;
  const Mapping mapping(frame_, plot_top);
  out += "<rect x=\"" + std::to_string(MARGIN) + "\" y=\"" +
         std::to_string(plot_top) + "\" width=\"" +
         std::to_string(PLOT_WIDTH + 2 * PLOT_PAD) + "\" height=\"" +
         std::to_string(mapping.plot_height + 2 * PLOT_PAD) +
         "\" fill=\"#fbfbfb\" stroke=\"#dddddd\"/>\n";
  height = plot_top + mapping.plot_height + 2 * PLOT_PAD + 10 - top;

  // Each line thinned to what the panel shows, at its final scale.
  auto final_pixels = [&](ThinnedLine& line) {
    line.start_fine();
    line.thin(frame_, line.budget());
    return pixels(line.points(), mapping);
  };

  // The route's path, and under the track what simplifying removed.
  put_path(out, line_data(final_pixels(path_)),
           std::string("class=\"route\" stroke=\"") + ROUTE_COLOUR +
               "\" stroke-width=\"1\"");
  put_path(out, dots_data(final_pixels(removed_)),
           "class=\"removed\" stroke=\"#6b8fcf\" stroke-opacity=\"0.45\" "
           "stroke-width=\"3\"");

  // The tracks: each piece of line in its track's colour, a path to a
  // colour.
  const std::vector<Pixel> track = final_pixels(tracks_);
  if (track.size() == 1) {
    put_path(out, line_data(track),
             std::string("class=\"track\" stroke=\"") +
                 track_colour(track[0].track) + "\" stroke-width=\"2\"");
  }
  std::string by_colour[TRACK_COLOUR_COUNT];
  size_t ends[TRACK_COLOUR_COUNT];  // the pixel each colour's path is at
  std::fill(ends, ends + TRACK_COLOUR_COUNT, SIZE_MAX);
  for (size_t i = 1; i < track.size(); ++i) {
    const size_t colour = colour_of(track[i - 1].track);
    std::string& data = by_colour[colour];
    if (ends[colour] != i - 1) {
      data += 'M';
      put_pair(data, track[i - 1]);
      data += 'L';
    } else {
      data += ' ';
    }
    put_pair(data, track[i]);
    ends[colour] = i;
  }
  for (size_t colour = 0; colour < TRACK_COLOUR_COUNT; ++colour) {
    put_path(out, by_colour[colour],
             std::string("class=\"track\" stroke=\"") + TRACK_COLOURS[colour] +
                 "\" stroke-width=\"2\"");
  }

  // What a cut dropped, from where the track ends.
  put_path(out, line_data(final_pixels(cut_)),
           std::string("class=\"cut\" stroke=\"") + CUT_COLOUR +
               "\" stroke-width=\"2\" stroke-dasharray=\"6 4\"");

  // Where split tracks join: a light square in a dark one (dots with
  // square caps).
  const std::string joins = dots_data(final_pixels(joins_));
  put_path(out, joins, "class=\"join\" stroke=\"#222222\" stroke-width=\"9\"",
           "square");
  put_path(out, joins, "stroke=\"#ffffff\" stroke-width=\"5\"", "square");

  // Each route point's first link point, named in its tooltip; where they
  // crowd, one to a mark's room, while their share of the panel lasts.
  std::string marks;
  std::set<std::pair<int64_t, int64_t>> marked;
  for (const RoutePointMark& mark : route_points_) {
    const Pixel at{mapping.x(mark.point), mapping.y(mark.point), 0};
    if (!marked.insert({at.x / MARK_ROOM, at.y / MARK_ROOM}).second) continue;
    std::string circle = "<circle cx=\"";
    put(circle, at.x);
    circle += "\" cy=\"";
    put(circle, at.y);
    circle +=
        "\" r=\"3\"><title>" + xml_text(mark.title) + "</title></circle>\n";
    if (marks.size() + circle.size() > route_point_bytes_) break;
    marks += circle;
  }
  if (!marks.empty()) {
    out +=
        "<g class=\"route-points\" fill=\"#ffffff\" stroke=\"#222222\" "
        "stroke-width=\"1.2\">\n" +
        marks + "</g>\n";
  }
  out += "</g>\n";
  return out;
}

int Drawing::write_heading(std::string& head, std::string_view heading,
                           convert::LongRoute way) {
  // The heading: the file's name, and what the picture is.
  const std::string name = text::printable_name(heading);
  head = "<title>" +
         xml_text(name.substr(0, text::fitting_prefix(name, 1024))) +
         "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
         "<text x=\"20\" y=\"26\" font-size=\"15\" font-weight=\"bold\">" +
         xml_text(fitted(name, 64)) +
         "</text>\n<text x=\"20\" y=\"44\" fill=\"#555555\">The positions as "
         "stored: the first coordinate up, the second across.</text>\n";
  const Key& key = key_of(way);
  head += key.text;
  return key.bottom;
}

std::string Drawing::routes_not_drawn_warning() const {
  if (routes_not_drawn_ == 0) return {};
  return text::routes_not_drawn_warning(routes_not_drawn_, limits_.panels,
                                        limits_.total_bytes >> 20);
}

std::string Drawing::svg() const {
  const int height = height_;

  std::string tail;
  int tail_y = height + 18;
  if (panel_count_ == 0 && routes_not_drawn_ == 0) {
    tail += "<text x=\"20\" y=\"" + std::to_string(tail_y) +
            "\">No routes.</text>\n";
    tail_y += LINE_HEIGHT;
  }
  if (routes_not_drawn_ != 0) {
    tail += "<text x=\"20\" y=\"" + std::to_string(tail_y) + "\">" +
            text::count_of(routes_not_drawn_, "route") +
            " not drawn: the picture is full.</text>\n";
    tail_y += LINE_HEIGHT;
  }
  const int total_height = tail.empty() ? height + 10 : tail_y;
  const std::string size = std::to_string(total_height);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(WIDTH) + "\" height=\"" + size + "\" viewBox=\"0 0 " +
      std::to_string(WIDTH) + " " + size +
      "\" font-family=\"monospace\" font-size=\"12\">\n";
  out += head_;
  out += panels_;
  out += tail;
  out += "</svg>\n";
  return out;
}

}  // namespace draw

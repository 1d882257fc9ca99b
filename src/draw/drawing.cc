#include "draw/drawing.h"

namespace draw {

Drawing::Drawing(std::string_view heading,
                 const convert::TrackOptions& options,
                 const DrawLimits& limits)
    : heading_(heading), options_(options), limits_(limits) {}

Drawing::~Drawing() = default;

void Drawing::route_done(const convert::RouteOutcome& route) {
  (void)route;
  ++panel_count_;
}

std::string Drawing::svg() const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" "
         "height=\"40\" viewBox=\"0 0 640 40\">\n" +
         panels_ + "</svg>\n";
}

}  // namespace draw

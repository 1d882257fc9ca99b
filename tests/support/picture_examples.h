// The small files in examples/ from which the README's pictures are drawn
// (--draw): a route and its track, a route whose track is cut, one that is
// split, and a detour that --simplify keeps.

#ifndef RTETRK_TESTS_SUPPORT_PICTURE_EXAMPLES_H_
#define RTETRK_TESTS_SUPPORT_PICTURE_EXAMPLES_H_

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/gdb_builder.h"

namespace gdbtest {

// A position as the picture shows it: the first coordinate up, the second
// to the right.
struct Place {
  int32_t up = 0;
  int32_t right = 0;
};

// A route point's name and the positions of its link points. A route
// point's first link point repeats the last one of the route point before,
// as a planning program writes them.
struct Leg {
  std::string name;
  std::vector<Place> places;
};

// A file of version 'm' that holds one route through `legs`, ended by a
// route point named `last` that has no link points, and the end record.
inline Bytes picture_example(std::string_view title, std::string_view route,
                             const std::vector<Leg>& legs,
                             std::string_view last) {
  std::vector<RoutePoint> points;
  for (const Leg& leg : legs) {
    RoutePoint point;
    point.name = leg.name;
    for (const Place& place : leg.places) {
      point.links.push_back({static_cast<uint32_t>(place.up),
                             static_cast<uint32_t>(place.right)});
    }
    points.push_back(point);
  }
  points.push_back({std::string(last), {}, 0});
  return Builder()
      .bytes(preamble('m', {"rtetrk", "example", "", std::string(title)}))
      .record('R', route_body('m', route, points))
      .record('V', Builder().u8(0).build())
      .build();
}

// A route through the country, whose track fits whole.
inline Bytes route_example() {
  return picture_example(
      "route", "Country loop",
      {{"Home", {{0, 0}, {40, 60}, {100, 100}, {170, 120}}},
       {"Mill", {{170, 120}, {230, 160}, {260, 230}, {250, 310}}},
       {"Bridge", {{250, 310}, {220, 380}, {230, 460}, {280, 520}}},
       {"Church",
        {{280, 520}, {350, 550}, {420, 540}, {470, 590}, {500, 660}}}},
      "Inn");
}

// A winding route of 25 positions: with --max-points 16, its track ends
// before the route does.
inline Bytes cut_example() {
  return picture_example(
      "cut", "Over the pass",
      {{"Depot", {{0, 0}, {30, 50}, {80, 80}, {140, 90}, {200, 120}}},
       {"Ridge", {{200, 120}, {250, 170}, {270, 240}, {260, 310}, {230, 370}}},
       {"Pass",
        {{230, 370},
         {210, 440},
         {230, 510},
         {290, 550},
         {360, 560},
         {420, 600}}},
       {"Lake",
        {{420, 600},
         {450, 670},
         {440, 740},
         {400, 800},
         {380, 870},
         {400, 940}}},
       {"Quay",
        {{400, 940}, {450, 990}, {510, 1010}, {570, 1000}, {620, 1030}}}},
      "Harbour");
}

// A route of 30 positions: with --split --max-points 12, three tracks, each
// beginning where the one before ends.
inline Bytes split_example() {
  std::vector<Leg> legs = {{"Gate", {}},
                           {"Forest", {}},
                           {"Ford", {}},
                           {"Chapel", {}},
                           {"Tower", {}}};
  // A long curve, up and to the right and back down, six positions a leg.
  const Place curve[] = {
      {0, 0},      {60, 30},    {110, 80},   {150, 140},  {180, 210},
      {200, 290},  {210, 370},  {230, 440},  {270, 500},  {330, 540},
      {400, 560},  {470, 570},  {530, 600},  {570, 650},  {590, 720},
      {590, 800},  {570, 870},  {540, 930},  {500, 980},  {450, 1010},
      {390, 1020}, {330, 1040}, {280, 1080}, {250, 1140}, {240, 1210},
      {250, 1280}, {280, 1340}, {330, 1380}, {390, 1400}, {450, 1410}};
  for (size_t i = 0; i < 30; ++i) {
    Leg& leg = legs[i / 6];
    // Each leg begins where the one before ended.
    if (leg.places.empty() && i != 0) leg.places.push_back(curve[i - 1]);
    leg.places.push_back(curve[i]);
  }
  return picture_example("split", "Long way round", legs, "Summit");
}

// A road to the right with a side trip up to a viewpoint and back, a
// U-turn in the middle of a leg: --simplify --max-points 10 drops the
// straight road's positions first and keeps the tip of the U-turn.
inline Bytes detour_example() {
  // The road wavers a little, as roads do; the side trip does not.
  const auto road = [](int32_t from, int32_t to) {
    std::vector<Place> places;
    for (int32_t right = from; right <= to; right += 30) {
      places.push_back({right % 60 == 0 ? 0 : 4, right});
    }
    return places;
  };
  std::vector<Place> village = {{0, 240}, {0, 270}, {0, 300}, {0, 330}};
  const Place side_trip[] = {{50, 345},  {110, 360}, {170, 380}, {230, 410},
                             {270, 440}, {285, 470}, {270, 500}, {230, 530},
                             {170, 560}, {110, 580}, {50, 595},  {0, 610},
                             {0, 640},   {0, 670}};
  village.insert(village.end(), std::begin(side_trip), std::end(side_trip));
  return picture_example("detour", "Detour to the view",
                         {{"Start", road(0, 240)},
                          {"Village", village},
                          {"Fields", road(670, 880)}},
                         "Finish");
}

}  // namespace gdbtest

#endif  // RTETRK_TESTS_SUPPORT_PICTURE_EXAMPLES_H_

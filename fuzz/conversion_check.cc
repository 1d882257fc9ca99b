#include "fuzz/conversion_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <queue>
#include <set>
#include <string_view>

#include "convert/listing.h"
#include "convert/route_reader.h"
#include "convert/track_record.h"
#include "draw/drawing.h"
#include "gdb/le.h"

namespace fuzz {

namespace {

using convert::Status;

// Notes what a conversion tells.
class Told : public convert::TrackObserver {
 public:
  explicit Told(RunResult& result) : result_(result) {}
  void link_points_dropped(uint64_t count) override {
    result_.dropped += count;
  }
  // Where each cut route's track ends is followed too, so that the route
  // points' names are read as they are for -v.
  bool wants_route_points() const override { return true; }
  void route_done(const convert::RouteOutcome& route) override {
    ++result_.routes;
    if (route.tracks.dropped == 0) return;
    result_.cut_routes.emplace_back(std::string(route.name),
                                    route.tracks.dropped);
    // The first link point dropped belongs to a route point that was read.
    if (route.cut_at == 0 ||
        route.cut_at_name.size() > convert::ROUTE_POINT_NAME_BYTES ||
        route.cut_at_name.size() > route.cut_at_name_bytes) {
      std::abort();
    }
  }

 private:
  RunResult& result_;
};

// A memory source that notices being asked for more after it has ended.
class CheckedSource : public io::ByteSource {
 public:
  CheckedSource(const uint8_t* data, size_t size) : source_(data, size) {}
  size_t read(uint8_t* buffer, size_t size) override {
    if (ended_) read_after_end_ = true;
    size_t count = source_.read(buffer, size);
    if (count == 0) ended_ = true;
    return count;
  }
  bool failed() const override { return false; }
  bool read_after_end() const { return read_after_end_; }

 private:
  io::MemorySource source_;
  bool ended_ = false;
  bool read_after_end_ = false;
};

// Keeps what it is handed up to an optional capacity; a write beyond it
// keeps what fits and fails.
class BoundedSink : public io::ByteSink {
 public:
  explicit BoundedSink(std::optional<size_t> capacity) : capacity_(capacity) {}
  bool write(const uint8_t* data, size_t size) override {
    size_t count =
        capacity_ ? std::min(size, *capacity_ - bytes_.size()) : size;
    bytes_.insert(bytes_.end(), data, data + count);
    if (count < size) failed_ = true;
    return count == size;
  }
  Bytes& bytes() { return bytes_; }
  bool failed() const { return failed_; }

 private:
  std::optional<size_t> capacity_;
  Bytes bytes_;
  bool failed_ = false;
};

// The file layout, read here independently of the tool's own reader.
//
// Preamble: "MsRcf" 00, 5 bytes, version letter, 8 bytes, four
// NUL-terminated strings. Record: u32 body length, type letter, body.

constexpr uint8_t MAGIC_BYTES[] = {'M', 's', 'R', 'c', 'f', 0};
constexpr size_t VERSION_OFFSET = 11;
constexpr size_t PREAMBLE_FIXED_BYTES = 20;
constexpr size_t HEADER_BYTES = 5;
constexpr size_t TRACK_POINT_BYTES = 12;  // two coordinates, 00 00 00 00
constexpr uint8_t TRACK_HEADER[] = {0x01, 0x02, 0x00, 0x00, 0x00};

bool is_version(uint8_t letter) {
  return letter == 'k' || letter == 'l' || letter == 'm';
}

// Where the first record begins, or nothing if the file has no valid
// preamble.
std::optional<size_t> preamble_end(const uint8_t* file, size_t size) {
  if (size < PREAMBLE_FIXED_BYTES ||
      std::memcmp(file, MAGIC_BYTES, sizeof MAGIC_BYTES) != 0 ||
      !is_version(file[VERSION_OFFSET])) {
    return std::nullopt;
  }
  size_t at = PREAMBLE_FIXED_BYTES;
  for (int i = 0; i < 4; ++i) {
    const void* nul = std::memchr(file + at, 0, size - at);
    if (!nul) return std::nullopt;
    at = static_cast<size_t>(static_cast<const uint8_t*>(nul) - file) + 1;
  }
  return at;
}

struct Frame {
  size_t start;  // offset of the header
  size_t end;    // offset just after the body
  uint8_t type;
  size_t body() const { return start + HEADER_BYTES; }
};

// The records from `at` up to and including the first 'V'. False if the
// bytes end before that record does.
bool walk_records(const uint8_t* file, size_t size, size_t at,
                  std::vector<Frame>& frames) {
  for (;;) {
    if (size - at < HEADER_BYTES) return false;
    uint32_t length = gdb::decode_u32le(file + at);
    uint8_t type = file[at + 4];
    if (size - at - HEADER_BYTES < length) return false;
    frames.push_back({at, at + HEADER_BYTES + length, type});
    at = frames.back().end;
    if (type == 'V') return true;
  }
}

// What a route body yields, read by offsets into the body.
//
// Route: name, 2 bytes, two position blocks, u32 P, P route points, rest.
// Route point: name, 46 bytes, u32 K; when K is not 0: K link points, 1 byte,
// two position blocks and 0 ('k'), 8 ('l') or 10 ('m') bytes. The path ends
// at the first K of 0. A position block is 8 bytes and a flag byte, then 8
// more bytes when the flag is not 0; a link point's first 8 bytes are its
// position.
struct RouteModel {
  std::string_view name;
  std::vector<uint64_t> positions;  // the 8 bytes of each kept position
  uint64_t dropped = 0;             // link points past a cut track's capacity
  // Unless cutting: for each route point with link points, the index of the
  // position that its first link point became (itself, or the position it
  // repeated).
  std::vector<size_t> leg_starts;
};

class RouteParser {
 public:
  RouteParser(const uint8_t* body, size_t length)
      : body_(body), length_(length) {}

  // Nothing when a part of the route does not fit in the body. When cutting,
  // only the positions that fit in one track are kept.
  std::optional<RouteModel> parse(uint8_t version,
                                  const convert::TrackOptions& options) {
    std::optional<uint32_t> limit;
    if (options.long_route == convert::LongRoute::cut) {
      limit = options.capacity;
    }
    RouteModel route;
    size_t name_start = at_;
    if (!cstring()) return std::nullopt;
    route.name =
        std::string_view(reinterpret_cast<const char*>(body_ + name_start),
                         at_ - name_start - 1);
    uint32_t route_points;
    if (!skip(2) || !block() || !block() || !u32(route_points)) {
      return std::nullopt;
    }
    size_t trailer = version == 'l' ? 8 : version == 'm' ? 10 : 0;
    for (uint32_t i = 0; i < route_points; ++i) {
      uint32_t links;
      if (!cstring() || !skip(46) || !u32(links)) return std::nullopt;
      if (links == 0) break;
      for (uint32_t j = 0; j < links; ++j) {
        if (length_ - at_ < 8) return std::nullopt;
        uint64_t position = 0;
        std::memcpy(&position, body_ + at_, 8);
        if (!block()) return std::nullopt;
        keep(route, position, limit);
        if (j == 0 && !limit) {
          route.leg_starts.push_back(route.positions.size() - 1);
        }
      }
      if (!skip(1) || !block() || !block() || !skip(trailer)) {
        return std::nullopt;
      }
    }
    return route;
  }

 private:
  static void keep(RouteModel& route, uint64_t position,
                   std::optional<uint32_t> limit) {
    if (limit && route.positions.size() == *limit) {
      ++route.dropped;
    } else if (route.positions.empty() || route.positions.back() != position) {
      route.positions.push_back(position);
    }
  }
  bool skip(size_t count) {
    if (length_ - at_ < count) return false;
    at_ += count;
    return true;
  }
  bool block() {
    if (length_ - at_ < 9) return false;
    bool more = body_[at_ + 8] != 0;
    at_ += 9;
    return !more || skip(8);
  }
  bool u32(uint32_t& value) {
    if (length_ - at_ < 4) return false;
    value = gdb::decode_u32le(body_ + at_);
    at_ += 4;
    return true;
  }
  bool cstring() {
    const void* nul = std::memchr(body_ + at_, 0, length_ - at_);
    if (!nul) return false;
    at_ = static_cast<size_t>(static_cast<const uint8_t*>(nul) - body_) + 1;
    return true;
  }

  const uint8_t* body_;
  size_t length_;
  size_t at_ = 0;
};

std::optional<RouteModel> model_route(const uint8_t* file, const Frame& frame,
                                      const convert::TrackOptions& options) {
  uint8_t version = file[VERSION_OFFSET];
  return RouteParser(file + frame.body(), frame.end - frame.body())
      .parse(version, options);
}

// Exact arithmetic on unsigned numbers below 2^256, in 32-bit digits, for
// the model of simplifying. Only what the model needs, done the long way.
class Natural {
 public:
  static constexpr int DIGITS = 8;

  explicit Natural(uint64_t value = 0) {
    digits_[0] = static_cast<uint32_t>(value);
    digits_[1] = static_cast<uint32_t>(value >> 32);
  }

  Natural operator+(const Natural& other) const {
    Natural sum;
    uint64_t carry = 0;
    for (int i = 0; i < DIGITS; ++i) {
      carry += uint64_t{digits_[i]} + other.digits_[i];
      sum.digits_[i] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    return sum;
  }
  // For other <= *this.
  Natural operator-(const Natural& other) const {
    Natural difference;
    int64_t borrow = 0;
    for (int i = 0; i < DIGITS; ++i) {
      int64_t digit = int64_t{digits_[i]} - other.digits_[i] - borrow;
      borrow = digit < 0 ? 1 : 0;
      difference.digits_[i] = static_cast<uint32_t>(digit + (borrow << 32));
    }
    return difference;
  }
  Natural operator*(const Natural& other) const {
    Natural product;
    int used = DIGITS;  // the other's digits up to its last that is not 0
    while (used > 0 && other.digits_[used - 1] == 0) --used;
    for (int i = 0; i < DIGITS; ++i) {
      if (digits_[i] == 0) continue;
      uint64_t carry = 0;
      for (int j = 0; i + j < DIGITS && (j < used || carry != 0); ++j) {
        carry +=
            uint64_t{digits_[i]} * other.digits_[j] + product.digits_[i + j];
        product.digits_[i + j] = static_cast<uint32_t>(carry);
        carry >>= 32;
      }
    }
    return product;
  }
  int compare(const Natural& other) const {
    for (int i = DIGITS - 1; i >= 0; --i) {
      if (digits_[i] != other.digits_[i]) {
        return digits_[i] < other.digits_[i] ? -1 : 1;
      }
    }
    return 0;
  }
  bool is_zero() const { return compare(Natural()) == 0; }
  // floor(*this / 2^bits), for bits from 0 to 31.
  Natural shifted_right(int bits) const {
    Natural result;
    for (int i = 0; i < DIGITS; ++i) {
      uint64_t pair = uint64_t{digits_[i]} |
                      (i + 1 < DIGITS ? uint64_t{digits_[i + 1]} << 32 : 0);
      result.digits_[i] = static_cast<uint32_t>(pair >> bits);
    }
    return result;
  }
  // The nearest double, ties to even: the leading 64 bits, with a 1 in the
  // lowest when any bit below them is 1, converted.
  double nearest() const {
    int top = DIGITS;
    while (top > 0 && digits_[top - 1] == 0) --top;
    if (top <= 2) {
      return static_cast<double>(uint64_t{digits_[1]} << 32 | digits_[0]);
    }
    int bits = 32 * top;
    while (bit(bits - 1) == 0) --bits;
    const int shift = bits > 64 ? bits - 64 : 0;
    uint64_t leading = 0;
    bool lost = false;
    for (int b = bits - 1; b >= 0; --b) {
      if (b >= shift) {
        leading = leading << 1 | bit(b);
      } else {
        lost = lost || bit(b) != 0;
      }
    }
    return std::ldexp(static_cast<double>(leading | (lost ? 1 : 0)), shift);
  }

 private:
  uint32_t bit(int b) const { return digits_[b / 32] >> (b % 32) & 1; }

  uint32_t digits_[DIGITS] = {};
};

// A number with its sign.
struct Signed {
  bool negative;
  Natural magnitude;
};

Signed product(int64_t a, int64_t b) {
  auto magnitude = [](int64_t v) {
    return Natural(v < 0 ? 0 - static_cast<uint64_t>(v)
                         : static_cast<uint64_t>(v));
  };
  return {(a < 0) != (b < 0) && a != 0 && b != 0, magnitude(a) * magnitude(b)};
}

Signed sum(const Signed& a, const Signed& b) {
  if (a.negative == b.negative) return {a.negative, a.magnitude + b.magnitude};
  if (a.magnitude.compare(b.magnitude) >= 0) {
    Natural m = a.magnitude - b.magnitude;
    return {a.negative && !m.is_zero(), m};
  }
  return {b.negative, b.magnitude - a.magnitude};
}

// The model's squared distance of a position from the closed segment
// between two others, as numerator / denominator. Along the segment from
// a to b, with d = b - a and v = p - a, p projects at t = v.d / d.d; its
// squared distance is |v|^2 for t <= 0 (or d = 0), |p - b|^2 for t >= 1, and
// |v|^2 - (v.d)^2 / d.d between them.
struct Distance {
  Natural numerator;
  Natural denominator;
};

int compare(const Distance& x, const Distance& y) {
  return (x.numerator * y.denominator).compare(y.numerator * x.denominator);
}

int64_t coordinate(uint64_t position, int which) {
  uint8_t bytes[8];
  std::memcpy(bytes, &position, 8);
  return static_cast<int32_t>(gdb::decode_u32le(bytes + 4 * which));
}

Distance distance(uint64_t p, uint64_t a, uint64_t b) {
  const int64_t dx = coordinate(b, 0) - coordinate(a, 0);
  const int64_t dy = coordinate(b, 1) - coordinate(a, 1);
  const int64_t vx = coordinate(p, 0) - coordinate(a, 0);
  const int64_t vy = coordinate(p, 1) - coordinate(a, 1);
  const int64_t wx = coordinate(p, 0) - coordinate(b, 0);
  const int64_t wy = coordinate(p, 1) - coordinate(b, 1);
  const Natural dd = product(dx, dx).magnitude + product(dy, dy).magnitude;
  const Natural vv = product(vx, vx).magnitude + product(vy, vy).magnitude;
  const Signed vd = sum(product(vx, dx), product(vy, dy));
  if (dd.is_zero() || vd.negative || vd.magnitude.is_zero()) {
    return {vv, Natural(1)};
  }
  if (vd.magnitude.compare(dd) >= 0) {
    return {product(wx, wx).magnitude + product(wy, wy).magnitude, Natural(1)};
  }
  return {vv * dd - vd.magnitude * vd.magnitude, dd};
}

// The distance (not squared) of p from the closed segment between a and b
// as the simplification sums it: each integer of the squared distance's
// case converted to the nearest double, then sqrt(|v|^2), sqrt(|p - b|^2)
// or |cross| / sqrt(d.d).
double rule_distance(uint64_t p, uint64_t a, uint64_t b) {
  const int64_t dx = coordinate(b, 0) - coordinate(a, 0);
  const int64_t dy = coordinate(b, 1) - coordinate(a, 1);
  const int64_t vx = coordinate(p, 0) - coordinate(a, 0);
  const int64_t vy = coordinate(p, 1) - coordinate(a, 1);
  const int64_t wx = coordinate(p, 0) - coordinate(b, 0);
  const int64_t wy = coordinate(p, 1) - coordinate(b, 1);
  const Natural dd = product(dx, dx).magnitude + product(dy, dy).magnitude;
  const Signed vd = sum(product(vx, dx), product(vy, dy));
  if (dd.is_zero() || vd.negative || vd.magnitude.is_zero()) {
    return std::sqrt(
        (product(vx, vx).magnitude + product(vy, vy).magnitude).nearest());
  }
  if (vd.magnitude.compare(dd) >= 0) {
    return std::sqrt(
        (product(wx, wx).magnitude + product(wy, wy).magnitude).nearest());
  }
  Signed minus = product(dy, vx);
  minus.negative = !minus.negative && !minus.magnitude.is_zero();
  return sum(product(dx, vy), minus).magnitude.nearest() /
         std::sqrt(dd.nearest());
}

// The forced positions alone, thinned to `capacity`: one removed at a time,
// never the first or the last, the nearest to the segment between its
// neighbours first, the earliest of equally near ones first. Candidates are
// kept in order in a set, and a removal puts its neighbours back with their
// new distances. Returns the indices into `line` kept.
std::vector<size_t> thinned(const std::vector<uint64_t>& line,
                            size_t capacity) {
  const size_t size = line.size();
  std::vector<size_t> previous(size), next(size);
  for (size_t i = 0; i < size; ++i) {
    previous[i] = i - 1;
    next[i] = i + 1;
  }
  struct Candidate {
    Distance distance;
    size_t index;
  };
  auto before = [](const Candidate& x, const Candidate& y) {
    const int order = compare(x.distance, y.distance);
    return order != 0 ? order < 0 : x.index < y.index;
  };
  std::set<Candidate, decltype(before)> candidates(before);
  std::vector<Distance> current(size);
  auto add = [&](size_t i) {
    current[i] = distance(line[i], line[previous[i]], line[next[i]]);
    candidates.insert({current[i], i});
  };
  for (size_t i = 1; i + 1 < size; ++i) add(i);
  for (size_t left = size; left > capacity; --left) {
    const size_t i = candidates.begin()->index;
    candidates.erase(candidates.begin());
    next[previous[i]] = next[i];
    previous[next[i]] = previous[i];
    for (size_t neighbour : {previous[i], next[i]}) {
      if (neighbour == 0 || neighbour == size - 1) continue;
      candidates.erase({current[neighbour], neighbour});
      add(neighbour);
    }
  }
  std::vector<size_t> kept;
  for (size_t i = 0; i < size; i = next[i]) kept.push_back(i);
  return kept;
}

// The positions that simplifying keeps of a route (src/convert/simplify.h
// and simplify.cc state the rule), done the long way: each segment tested
// position by position, without the walk's wedge.
class SimplifyModel {
 public:
  SimplifyModel(const RouteModel& route, size_t capacity)
      : all_(route.positions), capacity_(capacity) {
    forced_.push_back(0);
    for (size_t i : route.leg_starts) {
      if (i > forced_.back() && i + 1 < all_.size()) forced_.push_back(i);
    }
    forced_.push_back(all_.size() - 1);
  }

  std::vector<uint64_t> kept() {
    std::vector<size_t> kept;
    if (forced_.size() > capacity_) {
      std::vector<uint64_t> line;
      for (size_t i : forced_) line.push_back(all_[i]);
      for (size_t i : thinned(line, capacity_)) kept.push_back(forced_[i]);
    } else {
      lookahead_ = lookahead();
      kept = search();
      top_up(kept);
      move(kept);
    }
    std::vector<uint64_t> positions;
    for (size_t i : kept) positions.push_back(all_[i]);
    return positions;
  }

  // max(1024, 8 ceil((n - 1) / (N - 1))), or the least larger one that
  // joins the forced positions within the capacity.
  size_t lookahead() const {
    const size_t n = all_.size();
    size_t cap =
        std::max<size_t>(1024, 8 * ((n - 1 + capacity_ - 2) / (capacity_ - 1)));
    for (;; ++cap) {
      size_t count = 1;
      for (size_t i = 1; i < forced_.size(); ++i) {
        count += (forced_[i] - forced_[i - 1] + cap - 1) / cap;
      }
      if (count <= capacity_) return std::min(cap, n - 1);
    }
  }

 private:
  Distance deviation_at(size_t k, size_t a, size_t b) const {
    return distance(all_[k], all_[a], all_[b]);
  }

  bool valid(size_t a, size_t b, const Distance& tolerance) const {
    for (size_t k = a + 1; k < b; ++k) {
      if (compare(deviation_at(k, a, b), tolerance) > 0) return false;
    }
    return true;
  }

  // From 0, the largest valid end up to the next forced position and within
  // the lookahead.
  std::vector<size_t> greedy(const Natural& e2) const {
    const Distance tolerance{e2, Natural(1)};
    std::vector<size_t> kept = {0};
    size_t next = 1;
    for (size_t i = 0; i + 1 != all_.size();) {
      size_t j = std::min(forced_[next], i + lookahead_);
      while (!valid(i, j, tolerance)) --j;
      kept.push_back(i = j);
      if (i == forced_[next]) ++next;
    }
    return kept;
  }

  std::vector<size_t> search() {
    Natural low, high(1);
    bool too_many = false;
    while (greedy(high).size() > capacity_) {
      too_many = true;
      low = high;
      high = high * Natural(4);
    }
    while (too_many) {
      const Natural gap = high - low;
      Natural enough = high.shifted_right(10);
      if (enough.is_zero()) enough = Natural(1);
      if (gap.compare(enough) <= 0) break;
      const Natural middle = low + gap.shifted_right(1);
      (greedy(middle).size() > capacity_ ? low : high) = middle;
    }
    e2_ = high;
    return greedy(high);
  }

  struct Piece {
    Distance deviation;
    size_t start, end, farthest;
  };

  // The segment a..b (b > a + 1) with its farthest position, the first of
  // equally far ones.
  Piece piece(size_t a, size_t b) const {
    Piece result{deviation_at(a + 1, a, b), a, b, a + 1};
    for (size_t k = a + 2; k < b; ++k) {
      const Distance d = deviation_at(k, a, b);
      if (compare(d, result.deviation) > 0) result = {d, a, b, k};
    }
    return result;
  }

  // The farthest segment split first, of equally far ones the earliest;
  // in a first round only where both halves stay within E2.
  void top_up(std::vector<size_t>& kept) const {
    auto later = [](const Piece& x, const Piece& y) {
      const int order = compare(x.deviation, y.deviation);
      return order != 0 ? order < 0 : x.start > y.start;
    };
    std::priority_queue<Piece, std::vector<Piece>, decltype(later)> open(later);
    std::vector<Piece> aside;
    for (size_t i = 1; i < kept.size(); ++i) {
      if (kept[i] - kept[i - 1] > 1) open.push(piece(kept[i - 1], kept[i]));
    }
    const Distance limit{e2_, Natural(1)};
    for (int round = 0; round < 2; ++round) {
      if (round == 1) {
        for (const Piece& p : aside) open.push(p);
      }
      while (kept.size() < capacity_ && !open.empty()) {
        const Piece p = open.top();
        open.pop();
        std::vector<Piece> halves;
        if (p.farthest - p.start > 1)
          halves.push_back(piece(p.start, p.farthest));
        if (p.end - p.farthest > 1) halves.push_back(piece(p.farthest, p.end));
        if (round == 0 &&
            !std::all_of(halves.begin(), halves.end(), [&](const Piece& h) {
              return compare(h.deviation, limit) <= 0;
            })) {
          aside.push_back(p);
          continue;
        }
        kept.push_back(p.farthest);
        for (const Piece& h : halves) open.push(h);
      }
    }
    std::sort(kept.begin(), kept.end());
  }

  // Up to 3 rounds: each kept position that is not forced, in order, to
  // the place within 16 of it between its neighbours with the smallest sum
  // of distances, if smaller than its own, both new segments within the
  // larger of E2 and the largest deviation at the round's start.
  void move(std::vector<size_t>& kept) const {
    for (int round = 0; round < 3; ++round) {
      Distance tolerance{e2_, Natural(1)};
      for (size_t s = 1; s < kept.size(); ++s) {
        if (kept[s] - kept[s - 1] < 2) continue;
        const Distance d = piece(kept[s - 1], kept[s]).deviation;
        if (compare(d, tolerance) > 0) tolerance = d;
      }
      bool moved = false;
      for (size_t s = 1; s + 1 < kept.size(); ++s) {
        const size_t a = kept[s - 1], c = kept[s], b = kept[s + 1];
        if (std::binary_search(forced_.begin(), forced_.end(), c)) continue;
        auto total = [&](size_t j) {
          double sum = 0;
          for (size_t k = a + 1; k < b; ++k) {
            if (k != j) {
              sum += k < j ? rule_distance(all_[k], all_[a], all_[j])
                           : rule_distance(all_[k], all_[j], all_[b]);
            }
          }
          return sum;
        };
        const double here = total(c);
        size_t best = c;
        double best_sum = here;
        const size_t low = std::max(a + 1, c > 16 ? c - 16 : 0);
        const size_t high = std::min(b - 1, c + 16);
        for (size_t j = low; j <= high; ++j) {
          if (j == c) continue;
          const double sum = total(j);
          if ((sum < best_sum || (sum == best_sum && j < best)) &&
              valid(a, j, tolerance) && valid(j, b, tolerance)) {
            best_sum = sum;
            best = j;
          }
        }
        if (best != c && best_sum < here) {
          kept[s] = best;
          moved = true;
        }
      }
      if (!moved) break;
    }
  }

  const std::vector<uint64_t>& all_;
  const size_t capacity_;
  std::vector<size_t> forced_;
  size_t lookahead_ = 0;
  Natural e2_;
};

std::vector<uint64_t> simplified(const RouteModel& route, size_t capacity) {
  return SimplifyModel(route, capacity).kept();
}

// A path as the model holds it: each position's 8 bytes, as a file holds
// them.
RouteModel route_of(const std::vector<convert::Position>& path,
                    const std::vector<uint32_t>& leg_starts) {
  RouteModel route;
  for (const convert::Position& p : path) {
    uint8_t bytes[8];
    gdb::encode_u32le(p.first, bytes);
    gdb::encode_u32le(p.second, bytes + 4);
    uint64_t position;
    std::memcpy(&position, bytes, 8);
    route.positions.push_back(position);
  }
  route.leg_starts.assign(leg_starts.begin(), leg_starts.end());
  return route;
}

}  // namespace

std::vector<convert::Position> simplified_by_model(
    const std::vector<convert::Position>& path,
    const std::vector<uint32_t>& leg_starts, uint32_t capacity) {
  if (path.size() <= capacity) return path;
  std::vector<convert::Position> kept;
  for (uint64_t position : simplified(route_of(path, leg_starts), capacity)) {
    kept.push_back({static_cast<uint32_t>(coordinate(position, 0)),
                    static_cast<uint32_t>(coordinate(position, 1))});
  }
  return kept;
}

size_t lookahead_by_model(const std::vector<convert::Position>& path,
                          const std::vector<uint32_t>& leg_starts,
                          uint32_t capacity) {
  return SimplifyModel(route_of(path, leg_starts), capacity).lookahead();
}

namespace {

// A track that a route must become.
struct ExpectedTrack {
  std::string_view name;  // the route's
  uint32_t number = 1;    // from 2 on, " #<number>" follows the name
  const uint64_t* positions;
  size_t count;
  bool simplified = false;  // the route had more positions than a track
};

// The tracks of a route; a simplified route's positions are put in
// `simplified_positions`, which the tracks point into.
std::vector<ExpectedTrack> expected_tracks(
    const RouteModel& route, const convert::TrackOptions& options,
    std::vector<uint64_t>& simplified_positions) {
  const std::vector<uint64_t>& all = route.positions;
  const size_t capacity = options.capacity;
  std::vector<ExpectedTrack> tracks;
  if (options.long_route == convert::LongRoute::split) {
    // Full tracks, each next one starting with the last position of the
    // one before.
    size_t first = 0;
    uint32_t number = 1;
    for (; all.size() - first > capacity; first += capacity - 1) {
      tracks.push_back({route.name, number++, all.data() + first, capacity});
    }
    tracks.push_back(
        {route.name, number, all.data() + first, all.size() - first});
  } else if (options.long_route == convert::LongRoute::simplify &&
             all.size() > capacity) {
    simplified_positions = simplified(route, capacity);
    tracks.push_back({route.name, 1, simplified_positions.data(),
                      simplified_positions.size(), true});
  } else {
    tracks.push_back({route.name, 1, all.data(), all.size()});
  }
  return tracks;
}

// Checks the body of a track against what it must be.
std::string check_track(const uint8_t* body, size_t length, uint8_t version,
                        const ExpectedTrack& expected) {
  std::string number =
      expected.number > 1 ? " #" + std::to_string(expected.number) : "";
  size_t name_size = expected.name.size() + number.size() + 1;
  size_t fixed = name_size + sizeof TRACK_HEADER + 4;
  if (length < fixed ||
      std::memcmp(body, expected.name.data(), expected.name.size()) != 0 ||
      std::memcmp(body + expected.name.size(), number.data(), number.size()) !=
          0 ||
      body[name_size - 1] != 0) {
    return "the track does not begin with the name it should have";
  }
  if (std::memcmp(body + name_size, TRACK_HEADER, sizeof TRACK_HEADER) != 0) {
    return "the track's fixed bytes after the name are wrong";
  }
  uint32_t count = gdb::decode_u32le(body + name_size + sizeof TRACK_HEADER);
  size_t trailer = version == 'm' ? 4 : 1;
  if (length != fixed + TRACK_POINT_BYTES * uint64_t{count} + trailer) {
    return "the track's length does not match its point count";
  }
  const uint8_t* point = body + fixed;
  bool same = count == expected.count;
  for (uint32_t i = 0; same && i < count; ++i) {
    same = std::memcmp(point + TRACK_POINT_BYTES * i, &expected.positions[i],
                       8) == 0;
  }
  if (!same) {
    return expected.simplified
               ? "the simplified track is not the positions the rule keeps"
               : "the track does not hold the positions it should";
  }
  for (uint32_t i = 0; i < count; ++i, point += TRACK_POINT_BYTES) {
    if (gdb::decode_u32le(point + 8) != 0) {
      return "a track point is not padded with zeros";
    }
  }
  for (size_t i = 0; i < trailer; ++i) {
    if (point[i] != 0) return "the track's trailer is not zero";
  }
  return "";
}

// Whether every route up to the end record can be read inside its record.
bool routes_fit(const uint8_t* file, const std::vector<Frame>& records) {
  return std::all_of(records.begin(), records.end(), [file](const Frame& r) {
    return r.type != 'R' || model_route(file, r, {}).has_value();
  });
}

bool is_input_failure(io::ReadStatus status) {
  return status == io::ReadStatus::end_of_input ||
         status == io::ReadStatus::past_limit;
}

// The listing of a file, as the tool lists it.
struct Listed : public convert::ListingObserver {
  void begin(gdb::GdbVersion) override {}
  void record(const convert::RecordEntry& entry) override {
    ++records;
    if (entry.route) routes.push_back(*entry.route);
    if (entry.type == gdb::TRACK_RECORD) {
      tracks.push_back(entry.track ? std::optional(*entry.track)
                                   : std::nullopt);
    }
  }

  Status outcome = Status::ok;
  uint64_t records = 0;
  std::vector<convert::RouteSummary> routes;
  // Each track record's, where it is of the layout that the tool writes.
  std::vector<std::optional<convert::TrackSummary>> tracks;
};

Listed list_file(const uint8_t* file, size_t size,
                 const RunSettings& settings) {
  io::MemorySource source(file, size);
  io::ByteReader in(source, settings.read_buffer);
  Listed listed;
  convert::ListingTotals totals;
  listed.outcome =
      convert::list_stream(in, settings.options, listed, totals).status;
  return listed;
}

// Whether the listing shows the first bytes of a route's or a track's
// name, as many as it keeps, and counts the whole name.
template <typename Summary>
bool listed_name_matches(const Summary& listed, std::string_view name) {
  return listed.name == name.substr(0, convert::LISTED_NAME_BYTES) &&
         listed.name_bytes == name.size();
}

bool same_listing(const convert::RouteSummary& a,
                  const convert::RouteSummary& b) {
  return a.name == b.name && a.name_bytes == b.name_bytes &&
         a.route_points == b.route_points && a.link_points == b.link_points &&
         a.positions == b.positions && a.plan == b.plan;
}

bool same_listing(const std::optional<convert::TrackSummary>& a,
                  const std::optional<convert::TrackSummary>& b) {
  if (!a || !b) return !a && !b;
  return a->name == b->name && a->name_bytes == b->name_bytes &&
         a->positions == b->positions;
}

// Whether the listing's plan for a route is the tracks that it must become.
bool plan_matches(const convert::TrackPlan& plan, const RouteModel& route,
                  const std::vector<ExpectedTrack>& tracks) {
  if (plan.tracks != tracks.size() || plan.dropped != route.dropped) {
    return false;
  }
  for (size_t i = 0; i < tracks.size(); ++i) {
    uint64_t planned =
        i + 1 < tracks.size() ? plan.full_track : plan.last_track;
    if (tracks[i].count != planned) return false;
  }
  return (plan.simplified_from != 0) == tracks.back().simplified;
}

// The checks for a run that reported success.
std::string check_converted(const uint8_t* file, size_t size,
                            const RunSettings& settings, const RunResult& run) {
  if (run.status != io::ReadStatus::ok) return "success after a failed read";
  if (run.output_failed) return "success after a failed write";
  std::optional<size_t> preamble = preamble_end(file, size);
  if (!preamble) return "success without a valid preamble";
  std::vector<Frame> records;
  if (!walk_records(file, size, *preamble, records)) {
    return "success on a file that ends before its end record";
  }
  if (run.consumed != records.back().end) {
    return "the input was not read exactly up to the end of its 'V' record";
  }

  const Bytes& out = run.output;
  if (out.size() < *preamble ||
      !std::equal(file, file + *preamble, out.data())) {
    return "the output does not begin with the input's preamble";
  }
  std::vector<Frame> written;
  if (!walk_records(out.data(), out.size(), *preamble, written) ||
      written.back().end != out.size()) {
    return "the output's records do not frame exactly up to a final 'V'";
  }

  const convert::TrackOptions& options = settings.options;
  uint8_t version = file[VERSION_OFFSET];
  uint64_t dropped = 0;
  std::vector<std::pair<std::string, uint64_t>> cut_routes;
  size_t next = 0;  // the next record of the output
  Listed listed = list_file(file, size, settings);
  if (listed.outcome != Status::ok || listed.records != records.size()) {
    return "the listing does not list the records that were converted";
  }
  // The output, listed, shows the tracks as they were written and the
  // records copied as the input's listing shows them.
  Listed output_listed = list_file(out.data(), out.size(), settings);
  if (output_listed.outcome != Status::ok ||
      output_listed.records != written.size()) {
    return "the listing of the output does not list its records";
  }
  size_t listed_route = 0;
  size_t output_route = 0;
  size_t input_track = 0;
  size_t output_track = 0;
  for (const Frame& in : records) {
    if (in.type != 'R' || options.keep_routes) {
      if (next == written.size() ||
          in.end - in.start != written[next].end - written[next].start ||
          !std::equal(file + in.start, file + in.end,
                      out.data() + written[next].start)) {
        return in.type == 'R' ? "a kept route was not copied unchanged"
                              : "a record other than a route was not copied "
                                "unchanged";
      }
      ++next;
      if (in.type == 'T' &&
          (input_track == listed.tracks.size() ||
           output_track == output_listed.tracks.size() ||
           !same_listing(listed.tracks[input_track++],
                         output_listed.tracks[output_track++]))) {
        return "a copied track is listed otherwise in the output";
      }
      if (in.type == 'R' &&
          (output_route == output_listed.routes.size() ||
           listed_route == listed.routes.size() ||
           !same_listing(listed.routes[listed_route],
                         output_listed.routes[output_route++]))) {
        return "a kept route is listed otherwise in the output";
      }
      if (in.type != 'R') continue;
    }
    std::optional<RouteModel> route = model_route(file, in, options);
    if (!route) return "a route that does not fit in its record was converted";
    std::vector<uint64_t> simplified_positions;
    const std::vector<ExpectedTrack> tracks =
        expected_tracks(*route, options, simplified_positions);
    if (listed_route == listed.routes.size() ||
        !listed_name_matches(listed.routes[listed_route], route->name) ||
        !plan_matches(listed.routes[listed_route].plan, *route, tracks)) {
      return "the listing and the conversion disagree on a route's tracks";
    }
    ++listed_route;
    for (const ExpectedTrack& expected : tracks) {
      if (next == written.size() || written[next].type != 'T') {
        return "a route was not followed by its tracks";
      }
      const Frame& o = written[next++];
      std::string track = check_track(out.data() + o.body(), o.end - o.body(),
                                      version, expected);
      if (!track.empty()) return track;
      if (output_track == output_listed.tracks.size()) {
        return "the listing of the output does not show a track as written";
      }
      const std::optional<convert::TrackSummary>& listed_track =
          output_listed.tracks[output_track++];
      std::string name(expected.name);
      if (expected.number > 1) name += " #" + std::to_string(expected.number);
      if (!listed_track || listed_track->positions != expected.count ||
          !listed_name_matches(*listed_track, name)) {
        return "the listing of the output does not show a track as written";
      }
    }
    dropped += route->dropped;
    if (route->dropped != 0) {
      cut_routes.emplace_back(std::string(route->name), route->dropped);
    }
  }
  if (next != written.size()) return "the output has records of its own";
  if (run.dropped != dropped) {
    return "the dropped link points were not told one by one";
  }
  if (run.cut_routes != cut_routes) {
    return "the cut routes were not told, each once with its name and count";
  }

  // Kept routes would be converted again.
  if (!options.keep_routes) {
    RunResult again = run_conversion(out.data(), out.size(), settings);
    if (again.outcome != Status::ok || again.output != out ||
        again.dropped != 0 || !again.cut_routes.empty()) {
      return "converting the output again does not give the same bytes";
    }
  }
  return "";
}

}  // namespace

RunResult run_conversion(const uint8_t* file, size_t size,
                         const RunSettings& settings,
                         convert::TrackObserver* also) {
  CheckedSource source(file, size);
  io::ByteReader in(source, settings.read_buffer);
  BoundedSink sink(settings.output_capacity);
  io::ByteWriter out(sink, settings.write_buffer);

  RunResult result;
  Told told(result);
  auto convert_with = [&](convert::TrackObserver& observer) {
    return convert::convert_stream(in, out, settings.options, observer).status;
  };
  if (also != nullptr) {
    convert::ObserverTee both(told, *also);
    result.outcome = convert_with(both);
  } else {
    result.outcome = convert_with(told);
  }
  // The output of a failed run is flushed too, to be looked at.
  out.flush();
  result.status = in.status();
  result.output = std::move(sink.bytes());
  result.output_failed = sink.failed();
  result.consumed = in.position();
  result.read_after_end = source.read_after_end();
  return result;
}

RunSettings settings_from_bytes(const uint8_t* bytes, size_t file_size) {
  RunSettings settings;
  settings.read_buffer = READ_BUFFER_SIZES[bytes[0] & 0x0F];
  settings.write_buffer = WRITE_BUFFER_SIZES[(bytes[0] >> 4) & 0x03];
  if ((bytes[1] & 0x80) == 0) {
    // Buffers that act as the tool's own for this file.
    settings.read_buffer = std::min(settings.read_buffer, file_size + 1);
    settings.write_buffer =
        std::min(settings.write_buffer, SMALL_WRITE_BUFFER_FACTOR * file_size +
                                            SMALL_WRITE_BUFFER_EXTRA);
  }
  if ((bytes[0] >> 6) == 3) settings.output_capacity = file_size / 2;
  // Drawing takes about a third more time: a quarter of the runs draw.
  settings.draw = (bytes[0] >> 6) == 2;
  switch (bytes[1] & 0x03) {
    case 1:
      settings.options.long_route = convert::LongRoute::split;
      break;
    case 2:
      settings.options.long_route = convert::LongRoute::simplify;
      break;
    default:
      settings.options.long_route = convert::LongRoute::cut;
  }
  settings.options.keep_routes = (bytes[1] & 0x04) != 0;
  settings.options.capacity = TRACK_CAPACITIES[(bytes[1] >> 3) & 0x0F];
  return settings;
}

std::string check_conversion(const uint8_t* file, size_t size,
                             const RunSettings& settings) {
  // The conversion is drawn as it runs: what it writes is checked below as
  // if it were not.
  draw::DrawLimits limits;
  limits.panel_bytes = 32 << 10;
  limits.panels = 3;
  limits.total_bytes = 128 << 10;
  draw::Drawing drawing("fuzz.gdb", settings.options, limits);
  RunResult run =
      run_conversion(file, size, settings, settings.draw ? &drawing : nullptr);
  if (run.consumed > size) return "the reader handed out more than the input";
  // The drawing keeps to its limits: every route converted has a panel
  // within its bytes, until the panels run out, and no byte that XML 1.0
  // can't hold.
  const std::string svg = settings.draw ? drawing.svg() : std::string();
  uint64_t panels = 0;
  for (size_t at = svg.find("<g class=\"panel\">"); at != std::string::npos;
       at = svg.find("<g class=\"panel\">", at + 1)) {
    ++panels;
  }
  if (settings.draw &&
      (svg.size() > limits.total_bytes ||
       panels != std::min<uint64_t>(run.routes, limits.panels) ||
       panels + drawing.routes_not_drawn() != run.routes)) {
    return "a drawing went past its limits or left out a route";
  }
  if (std::any_of(svg.begin(), svg.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\n';
      })) {
    return "the drawing holds a control byte";
  }
  if (run.read_after_end) return "the input was read again after its end";
  uint64_t cut = 0;
  for (const auto& route : run.cut_routes) cut += route.second;
  if (cut > run.dropped) return "a route was cut with link points not dropped";
  // A link point takes at least 9 bytes in a route and 12 in a track; the
  // rest of a route is never smaller than the rest of its track. A kept
  // route adds its own size. Split tracks each repeat the route's name, so
  // their size is bounded by the checks of each track instead.
  const convert::TrackOptions& options = settings.options;
  uint64_t thirds = options.keep_routes ? 7 : 4;
  if (options.long_route != convert::LongRoute::split &&
      3 * static_cast<uint64_t>(run.output.size()) >
          thirds * static_cast<uint64_t>(size) + 3 * 64) {
    return "the output is larger than the bound for the options";
  }
  if (run.output_failed && run.outcome == Status::ok) {
    return "success after a failed write";
  }

  std::optional<size_t> preamble = preamble_end(file, size);
  if ((run.outcome == Status::not_gdb ||
       run.outcome == Status::truncated_or_corrupt) &&
      list_file(file, size, settings).outcome != run.outcome) {
    return "the listing and the conversion fail differently";
  }
  switch (run.outcome) {
    case Status::ok:
      return check_converted(file, size, settings, run);
    case Status::not_gdb:
      return preamble ? "a valid preamble was reported as not GDB" : "";
    case Status::truncated_or_corrupt: {
      if (!preamble) return "a file without a valid preamble was truncated";
      if (!is_input_failure(run.status)) {
        return "truncated or corrupt, but no read failed";
      }
      std::vector<Frame> records;
      if (walk_records(file, size, *preamble, records) &&
          routes_fit(file, records)) {
        return "a file whose records and routes all fit was truncated";
      }
      return "";
    }
    case Status::read_error:
      return "a read error from memory";
    case Status::write_error:
      if (!preamble) return "a write error before the preamble was checked";
      return run.output_failed ? "" : "a write error without a failed write";
    case Status::out_of_memory:
      // Memory that can't be had is not a fault of the conversion.
      return "";
    default:
      break;
  }
  return "an outcome that the tool does not know";
}

std::string check_fuzz_input(const uint8_t* data, size_t size) {
  if (size < SETTINGS_BYTES) return "";
  const uint8_t* file = data + SETTINGS_BYTES;
  size_t file_size = size - SETTINGS_BYTES;
  return check_conversion(file, file_size,
                          settings_from_bytes(data, file_size));
}

}  // namespace fuzz

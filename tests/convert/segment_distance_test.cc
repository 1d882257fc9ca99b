#include "convert/segment_distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace convert {
namespace {

constexpr int32_t LOW = INT32_MIN;
constexpr int32_t HIGH = INT32_MAX;

// A position from two signed coordinates.
Position at(int32_t first, int32_t second) {
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
}

Wide wide(uint64_t low, uint64_t high = 0, uint64_t higher = 0) {
  Wide value;
  value.limb[0] = low;
  value.limb[1] = high;
  value.limb[2] = higher;
  return value;
}

// value 2^shift, for a result below 2^256.
Wide shifted(uint64_t value, int shift) {
  Wide result;
  const int limb = shift / 64;
  const int bits = shift % 64;
  result.limb[limb] = value << bits;
  if (bits != 0 && limb < 3) result.limb[limb + 1] = value >> (64 - bits);
  return result;
}

Wide power_of_two(int exponent) { return shifted(1, exponent); }

// value 2^shift, for a result below 2^256.
Wide shifted_left(const Wide& value, int shift) {
  Wide result;
  for (int bit = 0; bit + shift < 256; ++bit) {
    if ((value.limb[bit / 64] >> (bit % 64)) & 1) {
      result.limb[(bit + shift) / 64] |= uint64_t{1} << ((bit + shift) % 64);
    }
  }
  return result;
}

// value - 1, for value >= 1.
Wide minus_one(Wide value) {
  for (uint64_t& limb : value.limb) {
    if (limb-- != 0) break;
  }
  return value;
}

// a b + c, for a result below 2^256.
Wide multiply_add(const Wide& a, uint64_t b, const Wide& c) {
  Wide result;
  uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    uint64_t high;
    uint64_t low = multiply_64(a.limb[i], b, high);
    low += carry;
    high += low < carry ? 1 : 0;
    result.limb[i] = low + c.limb[i];
    high += result.limb[i] < low ? 1 : 0;
    carry = high;
  }
  return result;
}

SquaredDistance fraction(const Wide& numerator, const Wide& denominator) {
  return {numerator, denominator};
}

TEST(SquaredDistance, IsTheDistanceFromTheClosedSegment) {
  // (2^32 - 1)^2 = 2^64 - 2^33 + 1.
  const uint64_t span_squared = 0xFFFFFFFE00000001u;
  struct Case {
    const char* what;
    Position p, a, b;
    SquaredDistance expected;
  };
  const Case cases[] = {
      {"perpendicular", at(3, 5), at(-10, 0), at(10, 0),
       fraction(wide(25), wide(1))},
      {"perpendicular, not a whole number", at(1, 1), at(0, 0), at(3, 1),
       fraction(wide(2), wide(5))},
      {"on the segment", at(2, 1), at(-2, -1), at(6, 3),
       fraction(wide(0), wide(1))},
      {"past b: from b", at(13, 4), at(0, 0), at(10, 0),
       fraction(wide(25), wide(1))},
      {"before a: from a", at(-3, -4), at(0, 0), at(10, 0),
       fraction(wide(25), wide(1))},
      {"projects onto a", at(0, 7), at(0, 0), at(10, 0),
       fraction(wide(49), wide(1))},
      {"projects onto b", at(10, -7), at(0, 0), at(10, 0),
       fraction(wide(49), wide(1))},
      {"a and b coincide", at(3, 4), at(-1, 1), at(-1, 1),
       fraction(wide(25), wide(1))},
      {"p is a", at(5, 5), at(5, 5), at(9, 1), fraction(wide(0), wide(1))},
      // The square's corner from its diagonal: (2^32 - 1)^2 / 2.
      {"corner to diagonal", at(LOW, HIGH), at(LOW, LOW), at(HIGH, HIGH),
       fraction(wide(span_squared), wide(2))},
      // Past the end of a short segment in one corner, from the other
      // corner: 2 (2^32 - 2)^2.
      {"across the whole range", at(HIGH, HIGH), at(LOW, LOW),
       at(LOW + 1, LOW + 1), fraction(wide(0xFFFFFFF800000008u, 1), wide(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(compare(squared_distance(c.p, c.a, c.b), c.expected), 0);
  }
}

TEST(SquaredDistance, ComparesExactlyWhereADoubleWouldTie) {
  const Wide one = wide(1);
  struct Case {
    const char* what;
    SquaredDistance x, y;
    int order;  // of x against y
  };
  const Case cases[] = {
      {"2/5 and 4/10", fraction(wide(2), wide(5)), fraction(wide(4), wide(10)),
       0},
      {"1/3 and 1/3 + 1/2^64", fraction(wide(1), wide(3)),
       // (2^64 + 3) / (3 2^64)
       fraction(wide(3, 1), wide(0, 3)), -1},
      // (2^129 + 1) / (2^64 + 1) and 2^129 / 2^64: the products are near
      // 2^193 and differ below 2^130.
      {"largest products", fraction(wide(1, 0, 2), wide(1, 1)),
       fraction(power_of_two(129), power_of_two(64)), -1},
      {"whole numbers beyond 2^64", fraction(wide(5, 1), one),
       fraction(wide(4, 1), one), 1},
      {"a numerator beyond 2^128 against a whole number",
       fraction(wide(0, 0, 3), wide(0, 1)), fraction(wide(0, 3), one), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int order = compare(c.x, c.y);
    EXPECT_EQ((order > 0) - (order < 0), c.order);
    const int reverse = compare(c.y, c.x);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
  }
}

// The distance that a code stands for, as far as it tells: m 2^(e - 53),
// and the next such value above it.
struct Decoded {
  SquaredDistance low, high;
  bool inexact;
};

Decoded decode(uint64_t code) {
  const int exponent = static_cast<int>(code >> 54) - DISTANCE_CODE_BIAS;
  const uint64_t mantissa =
      (uint64_t{1} << 53) | ((code >> 1) & ((uint64_t{1} << 53) - 1));
  const int scale = exponent - 53;
  auto value = [scale](uint64_t m) {
    return scale >= 0 ? fraction(shifted(m, scale), wide(1))
                      : fraction(wide(m), power_of_two(-scale));
  };
  return {value(mantissa), value(mantissa + 1), (code & 1) != 0};
}

// Positions at several scales: full-range coordinates, small ones, and
// three positions nearly in line, so that distances are tiny against their
// segments.
std::vector<Position> random_triple(std::mt19937_64& random, int kind) {
  auto full = [&random] {
    const uint64_t bits = random();
    return Position{static_cast<uint32_t>(bits),
                    static_cast<uint32_t>(bits >> 32)};
  };
  auto small = [&random](int32_t range) {
    return at(static_cast<int32_t>(random() % (2 * range + 1)) - range,
              static_cast<int32_t>(random() % (2 * range + 1)) - range);
  };
  switch (kind) {
    case 0:
      return {full(), full(), full()};
    case 1:
      return {small(4), small(4), small(4)};
    case 2:
      return {small(1 << 29), small(1 << 29), small(1 << 29)};
    default: {
      // a, b far apart, p on the line between them, moved by a unit.
      const Position a = full();
      const Position b = full();
      const auto t = static_cast<int64_t>(random() % 1024);
      const auto along = [t](uint32_t from, uint32_t to) {
        const int64_t s = static_cast<int32_t>(from);
        const int64_t e = static_cast<int32_t>(to);
        return static_cast<uint32_t>(
            static_cast<int32_t>(s + (e - s) * t / 1024));
      };
      Position p = {along(a.first, b.first), along(a.second, b.second)};
      p.second += static_cast<uint32_t>(random() % 3) - 1;
      return {p, a, b};
    }
  }
}

TEST(DistanceCode, IsTheLeadingBitsOfTheDistanceAndWhetherThatIsAll) {
  std::mt19937_64 random(2026);
  std::vector<SquaredDistance> distances;
  auto check_code = [&distances](const SquaredDistance& d) {
    const uint64_t code = distance_code(d);
    if (code == 0) {
      EXPECT_EQ(compare(d, fraction(wide(0), wide(1))), 0);
      return;
    }
    EXPECT_LT(code, uint64_t{1} << 62);
    const Decoded decoded = decode(code);
    EXPECT_LE(compare(decoded.low, d), 0);
    EXPECT_LT(compare(d, decoded.high), 0);
    EXPECT_EQ(compare(decoded.low, d) != 0, decoded.inexact);
    distances.push_back(d);
  };
  auto check = [&check_code](const Position& p, const Position& a,
                             const Position& b) {
    const SquaredDistance d = squared_distance(p, a, b);
    const DistanceKey key = distance_key(p, a, b);
    EXPECT_EQ(key.code, distance_code(d));
    const Wide& denominator = d.denominator;
    const bool small =
        denominator.limb[1] == 0 && denominator.limb[0] >> 32 == 0;
    EXPECT_EQ(key.small_denominator, small ? denominator.limb[0] : 0);
    check_code(d);
  };
  for (int i = 0; i < 20000 && !HasFailure(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<Position> t = random_triple(random, i % 4);
    check(t[0], t[1], t[2]);
  }
  // Fractions of every size that a distance may have, most of them beyond
  // what positions give at random: numerators up to 2^130, denominators up
  // to 2^65.
  auto random_bits = [&random](int bits) {  // of exactly `bits` bits
    Wide value;
    for (int i = 0; i < 4; ++i) {
      const int in_limb = std::min(std::max(bits - 64 * i, 0), 64);
      if (in_limb != 0) value.limb[i] = random() >> (64 - in_limb);
    }
    value.limb[(bits - 1) / 64] |= uint64_t{1} << ((bits - 1) % 64);
    return value;
  };
  for (int i = 0; i < 20000 && !HasFailure(); ++i) {
    SCOPED_TRACE(i);
    check_code(fraction(random_bits(1 + static_cast<int>(random() % 130)),
                        random_bits(1 + static_cast<int>(random() % 65))));
  }
  // Numerators at, 1 past, and 2^t past and short of, d m 2^t, for
  // denominators d of every size and leading bits m: what is left of a
  // division, or shifted out, is 0 or next to it.
  for (int i = 0; i < 4000 && !HasFailure(); ++i) {
    SCOPED_TRACE(i);
    const int bits = 1 + static_cast<int>(random() % 65);
    const Wide d = random_bits(bits);
    const uint64_t m = random() >> 10 | uint64_t{1} << 53;
    const int t = static_cast<int>(random() % (130 - 54 - bits + 1));
    const Wide at = multiply_add(d, m, wide(0));
    const Wide short_of = multiply_add(d, m - 1, minus_one(d));
    check_code(fraction(shifted_left(at, t), d));
    check_code(
        fraction(multiply_add(shifted_left(at, t), 1, power_of_two(t)), d));
    check_code(fraction(shifted_left(short_of, t), d));
    check_code(fraction(multiply_add(shifted_left(at, t), 1, wide(1)), d));
  }
  // 1 / L and 1 / (L + 4) for L near 2^63: their leading 54 bits are the
  // same.
  const int32_t y = HIGH;
  check(at(-(y - 3), -(y - 2)), at(-(y - 2), -(y - 1)), at(0, 0));
  check(at((y - 1) / 3 - 1, (y - 1) / 3), at(0, 0), at(y - 3, y));
  const SquaredDistance& larger = distances[distances.size() - 2];
  const SquaredDistance& smaller = distances.back();
  EXPECT_EQ(distance_code(larger), distance_code(smaller));
  EXPECT_GT(compare(larger, smaller), 0);
  // On the diagonal of the whole range: 0 over a denominator beyond 2^64.
  check(at(LOW + 2, LOW + 2), at(LOW, LOW), at(HIGH - 3, HIGH - 3));
  EXPECT_EQ(
      distance_key(at(LOW + 2, LOW + 2), at(LOW, LOW), at(HIGH - 3, HIGH - 3))
          .code,
      0u);
  // Corner to corner, and a unit off a diagonal: e = 64 and e = -65.
  check(at(HIGH, HIGH - 1), at(LOW, LOW), at(LOW, LOW));
  check(at(LOW + 1, LOW + 1), at(LOW, LOW), at(HIGH, HIGH - 1));
  EXPECT_EQ(static_cast<int>(distance_code(distances.back()) >> 54) -
                DISTANCE_CODE_BIAS,
            -65);

  // In order of distance, the codes never go down, and the same even code
  // is the same distance.
  std::sort(distances.begin(), distances.end(),
            [](const SquaredDistance& x, const SquaredDistance& y) {
              return compare(x, y) < 0;
            });
  for (size_t i = 1; i < distances.size(); ++i) {
    const uint64_t previous = distance_code(distances[i - 1]);
    const uint64_t code = distance_code(distances[i]);
    ASSERT_LE(previous, code) << i;
    if (previous == code && (code & 1) == 0) {
      ASSERT_EQ(compare(distances[i - 1], distances[i]), 0) << i;
    }
  }
}

TEST(WideArithmetic, PortableAndNativeAgree) {
  std::mt19937_64 random(99);
  std::vector<uint64_t> values = {0,
                                  1,
                                  2,
                                  3,
                                  UINT32_MAX,
                                  uint64_t{1} << 32,
                                  UINT64_MAX,
                                  UINT64_MAX - 1,
                                  uint64_t{1} << 63};
  for (int i = 0; i < 200; ++i) values.push_back(random() >> (random() % 64));
  for (uint64_t a : values) {
    for (uint64_t b : values) {
      uint64_t high, portable_high;
      const uint64_t low = multiply_64(a, b, high);
      ASSERT_EQ(multiply_64_portable(a, b, portable_high), low);
      ASSERT_EQ(portable_high, high);
      if (b == 0) continue;
      // A dividend below b 2^64, so that the quotient fits.
      const uint64_t dividend_high = a % b;
      uint64_t remainder, portable_remainder;
      const uint64_t quotient = divide_128(dividend_high, a, b, remainder);
      ASSERT_EQ(divide_128_portable(dividend_high, a, b, portable_remainder),
                quotient);
      ASSERT_EQ(portable_remainder, remainder);
      // quotient b + remainder is the dividend.
      uint64_t check_high;
      uint64_t check_low = multiply_64(quotient, b, check_high);
      check_low += remainder;
      check_high += check_low < remainder ? 1 : 0;
      ASSERT_EQ(check_low, a);
      ASSERT_EQ(check_high, dividend_high);
      ASSERT_LT(remainder, b);
    }
  }
}

// The whole numbers that the simplification's tolerances are held in: sums
// and differences carry and borrow across limbs, and shifts move bits
// between them.
TEST(WideArithmetic, SumsDifferencesAndShiftsCrossLimbs) {
  std::mt19937_64 random(7);
  const Wide all_ones_low = wide(UINT64_MAX, UINT64_MAX);
  std::vector<Wide> values = {wide(0),           wide(1),
                              wide(UINT64_MAX),  all_ones_low,
                              power_of_two(128), minus_one(power_of_two(192))};
  for (int i = 0; i < 50; ++i) {
    values.push_back(
        wide(random(), random() >> (random() % 64), random() >> 1));
  }
  for (const Wide& a : values) {
    for (const Wide& b : values) {
      const Wide sum = add(a, b);
      ASSERT_EQ(compare_wide(sum, multiply_add(a, 1, b)), 0);
      ASSERT_EQ(compare_wide(subtract(sum, b), a), 0);
      ASSERT_EQ(compare_wide(a, b), -compare_wide(b, a));
      if (compare_wide(b, wide(0)) != 0) {
        ASSERT_GT(compare_wide(sum, a), 0);
      }
    }
    // Every value is below 2^192, so that each shift stays below 2^256.
    for (int shift : {1, 2, 10, 63, 64}) {
      const Wide left = shift_left(a, shift);
      ASSERT_EQ(compare_wide(left, shifted_left(a, shift)), 0) << shift;
      bool lost = true;
      ASSERT_EQ(compare_wide(shift_right(left, shift, lost), a), 0) << shift;
      EXPECT_FALSE(lost);
      const Wide odd = add(left, wide(1));
      shift_right(odd, shift, lost);
      EXPECT_TRUE(lost) << shift;
    }
  }
}

}  // namespace
}  // namespace convert

#include "convert/segment_distance.h"

#include <cmath>

namespace convert {

namespace {

int64_t coordinate(uint32_t value) {
  return static_cast<int64_t>(static_cast<int32_t>(value));
}

// The segment from a to b and the position p, both seen from a: b - a and
// p - a, each coordinate's difference below 2^32 in magnitude.
struct Offsets {
  int64_t dx, dy, vx, vy;
};

Offsets offsets_of(const Position& p, const Position& a, const Position& b) {
  return {coordinate(b.first) - coordinate(a.first),
          coordinate(b.second) - coordinate(a.second),
          coordinate(p.first) - coordinate(a.first),
          coordinate(p.second) - coordinate(a.second)};
}

uint64_t magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value)
                   : static_cast<uint64_t>(value);
}

// The product of two coordinate differences, each less than 2^32 in
// magnitude, as a magnitude below 2^64 and a sign.
struct Term {
  uint64_t magnitude;
  bool negative;
};

Term product(int64_t a, int64_t b) {
  const uint64_t m = magnitude(a) * magnitude(b);
  return {m, m != 0 && (a < 0) != (b < 0)};
}

// The sign of p + q: -1, 0 or 1.
int sign_of_sum(const Term& p, const Term& q) {
  if (p.negative == q.negative) {
    if ((p.magnitude | q.magnitude) == 0) return 0;
    return p.negative ? -1 : 1;
  }
  if (p.magnitude == q.magnitude) return 0;
  const Term& larger = p.magnitude > q.magnitude ? p : q;
  return larger.negative ? -1 : 1;
}

// The magnitude of p + q, below 2^65.
Wide magnitude_of_sum(const Term& p, const Term& q) {
  Wide sum;
  if (p.negative == q.negative) {
    sum.limb[0] = p.magnitude + q.magnitude;
    sum.limb[1] = sum.limb[0] < p.magnitude ? 1 : 0;
  } else {
    sum.limb[0] = p.magnitude > q.magnitude ? p.magnitude - q.magnitude
                                            : q.magnitude - p.magnitude;
  }
  return sum;
}

// x^2 + y^2 for two coordinate differences.
Wide squared_length(int64_t x, int64_t y) {
  return magnitude_of_sum(product(x, x), product(y, y));
}

// The square of a value below 2^65.
Wide square(const Wide& value) {
  Wide result;
  const uint64_t low = value.limb[0];
  result.limb[0] = multiply_64(low, low, result.limb[1]);
  if (value.limb[1] != 0) {
    // (2^64 + low)^2 = 2^128 + 2 low 2^64 + low^2.
    const uint64_t twice = low << 1;
    result.limb[1] += twice;
    result.limb[2] = (result.limb[1] < twice ? 1 : 0) + (low >> 63) + 1;
  }
  return result;
}

// a * b, for a product below 2^256.
Wide multiply(const Wide& a, const Wide& b) {
  Wide result;
  for (int i = 0; i < 4; ++i) {
    if (a.limb[i] == 0) continue;
    uint64_t carry = 0;
    for (int j = 0; i + j < 4; ++j) {
      uint64_t high;
      uint64_t low = multiply_64(a.limb[i], b.limb[j], high);
      low += carry;
      high += low < carry ? 1 : 0;
      result.limb[i + j] += low;
      high += result.limb[i + j] < low ? 1 : 0;
      carry = high;
    }
  }
  return result;
}

int bit_length_64(uint64_t value) {
  if (value == 0) return 0;
#if defined(__GNUC__)
  return 64 - __builtin_clzll(value);
#else
  int length = 0;
  for (; value != 0; value >>= 1) ++length;
  return length;
#endif
}

int bit_length(const Wide& value) {
  for (int i = 3; i >= 0; --i) {
    if (value.limb[i] != 0) return 64 * i + bit_length_64(value.limb[i]);
  }
  return 0;
}

bool is_zero(const Wide& value) {
  return (value.limb[0] | value.limb[1] | value.limb[2] | value.limb[3]) == 0;
}

constexpr int MANTISSA_BITS = DISTANCE_CODE_MANTISSA_BITS;
constexpr uint64_t MANTISSA_LOW = uint64_t{1} << (MANTISSA_BITS - 1);

// The code of a distance of exponent e whose leading bits are `mantissa`,
// in [2^53, 2^54).
uint64_t pack(int exponent, uint64_t mantissa, bool inexact) {
  return static_cast<uint64_t>(exponent + DISTANCE_CODE_BIAS) << MANTISSA_BITS |
         (mantissa - MANTISSA_LOW) << 1 | (inexact ? 1 : 0);
}

// The code from q = floor(distance * 2^shift) in [2^53, 2^55).
uint64_t code_of(uint64_t quotient, int shift, bool inexact) {
  const auto top = static_cast<int>(quotient >> MANTISSA_BITS);  // 0 or 1
  inexact = inexact || (quotient & static_cast<uint64_t>(top)) != 0;
  return pack(MANTISSA_BITS - 1 - shift + top, quotient >> top, inexact);
}

// The code of a whole number below 2^64.
uint64_t whole_code(uint64_t value) {
  if (value == 0) return 0;
  const int bits = bit_length_64(value);
  const uint64_t top = value << (64 - bits);  // its top bit is bit 63
  constexpr int DROP = 64 - MANTISSA_BITS;
  return pack(bits - 1, top >> DROP, (top & ((uint64_t{1} << DROP) - 1)) != 0);
}

// distance_code() for a numerator below 2^127 and a denominator below 2^64:
// one division of 128 by 64 bits. Whether the quotient has 63 or 64 bits is
// taken in without a branch, which would be mispredicted as often as not.
uint64_t narrow_code(uint64_t numerator_high, uint64_t numerator_low,
                     uint64_t denominator) {
  if ((numerator_high | numerator_low) == 0) return 0;
  const int numerator_bits = numerator_high != 0
                                 ? 64 + bit_length_64(numerator_high)
                                 : bit_length_64(numerator_low);
  const int denominator_bits = bit_length_64(denominator);
  // N = numerator 2^(127 - n), its top bit bit 126, and D = denominator
  // 2^(64 - d), its top bit bit 63, for numbers of n and d bits: N / D lies
  // in (2^62, 2^64), and N's high half is below D. Both shifts are exact.
  const int shift = 127 - numerator_bits;  // from 0 to 126
  uint64_t high, low;
  if (shift >= 64) {
    high = numerator_low << (shift - 64);
    low = 0;
  } else {
    high = numerator_high << shift |
           (shift == 0 ? 0 : numerator_low >> (64 - shift));
    low = numerator_low << shift;
  }
  uint64_t remainder;
  const uint64_t quotient =
      divide_128(high, low, denominator << (64 - denominator_bits), remainder);
  // The quotient has 63 or 64 bits, the first 54 of them the mantissa: it
  // is floor(distance 2^(63 - n + d)), the mantissa floor(distance
  // 2^(63 - n + d - drop)) = floor(distance 2^(53 - e)).
  const int drop = 9 + static_cast<int>(quotient >> 63);
  const bool inexact =
      remainder != 0 || (quotient & ((uint64_t{1} << drop) - 1)) != 0;
  return pack(numerator_bits - denominator_bits - 10 + drop, quotient >> drop,
              inexact);
}

// distance_code() for any numerator (not 0) below 2^130 and denominator
// below 2^65.
uint64_t wide_code(const Wide& numerator, const Wide& denominator) {
  // M = floor(numerator 2^shift) has 54 + d bits for a denominator of d
  // bits, at most 119, and floor(M / denominator) lies in [2^53, 2^55).
  const int shift =
      MANTISSA_BITS - bit_length(numerator) + bit_length(denominator);
  bool lost = false;
  const Wide m = shift >= 0 ? shift_left(numerator, shift)
                            : shift_right(numerator, -shift, lost);
  uint64_t quotient;
  if (denominator.limb[1] == 0) {
    uint64_t remainder;
    quotient = divide_128(m.limb[1], m.limb[0], denominator.limb[0], remainder);
    return code_of(quotient, shift, lost || remainder != 0);
  }
  // A denominator of 65 bits, 2h or 2h + 1: floor(M / 2h), which is
  // floor(floor(M / 2) / h), is the quotient or one more, as
  // M / 2h - M / (2h + 1) is below 2^119 / 2^128.
  const uint64_t half = denominator.limb[0] >> 1 | denominator.limb[1] << 63;
  uint64_t unused;
  quotient = divide_128(m.limb[1] >> 1, m.limb[0] >> 1 | m.limb[1] << 63, half,
                        unused);
  Wide product = multiply(Wide{{quotient, 0, 0, 0}}, denominator);
  if (compare_wide(product, m) > 0) {
    --quotient;
    product = subtract(product, denominator);
  }
  return code_of(quotient, shift, lost || compare_wide(product, m) != 0);
}

// Whether a coordinate difference lies in [-2^30, 2^30): true of all but
// those of paths that span more than a quarter of the coordinate range,
// whose distances distance_key() computes in 64-bit arithmetic.
bool within_quarter(int64_t difference) {
  return static_cast<uint64_t>(difference + (int64_t{1} << 30)) < uint64_t{1}
                                                                      << 31;
}

// distance_key() for any three positions.
DistanceKey wide_key(const Position& p, const Position& a, const Position& b) {
  const SquaredDistance distance = squared_distance(p, a, b);
  const Wide& d = distance.denominator;
  const bool small = (d.limb[0] >> 32 | d.limb[1]) == 0;
  return {distance_code(distance),
          small ? static_cast<uint32_t>(d.limb[0]) : 0};
}

}  // namespace

int compare_wide(const Wide& a, const Wide& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

Wide add(const Wide& a, const Wide& b) {
  Wide result;
  uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t low = a.limb[i] + carry;
    result.limb[i] = low + b.limb[i];
    carry = (low < carry || result.limb[i] < low) ? 1 : 0;
  }
  return result;
}

Wide subtract(const Wide& a, const Wide& b) {
  Wide result;
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t minuend = a.limb[i];
    const uint64_t subtrahend = b.limb[i] + borrow;
    result.limb[i] = minuend - subtrahend;
    borrow = (subtrahend < borrow || minuend < subtrahend) ? 1 : 0;
  }
  return result;
}

Wide shift_left(const Wide& value, int shift) {
  Wide result;
  const int limbs = shift / 64;
  const int bits = shift % 64;
  for (int i = 3; i >= limbs; --i) {
    result.limb[i] = value.limb[i - limbs] << bits;
    if (bits != 0 && i - limbs > 0) {
      result.limb[i] |= value.limb[i - limbs - 1] >> (64 - bits);
    }
  }
  return result;
}

Wide shift_right(const Wide& value, int shift, bool& lost) {
  Wide result;
  const int limbs = shift / 64;
  const int bits = shift % 64;
  lost = false;
  for (int i = 0; i < limbs; ++i) lost = lost || value.limb[i] != 0;
  if (bits != 0) lost = lost || (value.limb[limbs] << (64 - bits)) != 0;
  for (int i = 0; i + limbs < 4; ++i) {
    result.limb[i] = value.limb[i + limbs] >> bits;
    if (bits != 0 && i + limbs + 1 < 4) {
      result.limb[i] |= value.limb[i + limbs + 1] << (64 - bits);
    }
  }
  return result;
}

uint64_t multiply_64_portable(uint64_t a, uint64_t b, uint64_t& high) {
  const uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t high_low = a_high * b_low;
  const uint64_t low_high = a_low * b_high;
  // The middle column: each part is below 2^32, so the sum is below 2^34.
  const uint64_t middle =
      (low_low >> 32) + (high_low & 0xFFFFFFFFu) + (low_high & 0xFFFFFFFFu);
  high = a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32);
  return (middle << 32) | (low_low & 0xFFFFFFFFu);
}

uint64_t multiply_64(uint64_t a, uint64_t b, uint64_t& high) {
#ifdef __SIZEOF_INT128__
  __extension__ using Uint128 = unsigned __int128;
  const Uint128 product = Uint128{a} * b;
  high = static_cast<uint64_t>(product >> 64);
  return static_cast<uint64_t>(product);
#else
  return multiply_64_portable(a, b, high);
#endif
}

uint64_t divide_128_portable(uint64_t high, uint64_t low, uint64_t divisor,
                             uint64_t& remainder) {
  // Restoring division, a bit at a time. The running remainder stays below
  // the divisor; shifted, it may pass 2^64, which `carry` holds.
  uint64_t rest = high;
  uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (rest >> 63) != 0;
    rest = rest << 1 | ((low >> bit) & 1);
    quotient <<= 1;
    if (carry || rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  remainder = rest;
  return quotient;
}

uint64_t divide_128(uint64_t high, uint64_t low, uint64_t divisor,
                    uint64_t& remainder) {
#ifdef __SIZEOF_INT128__
  __extension__ using Uint128 = unsigned __int128;
  const uint64_t quotient =
      static_cast<uint64_t>(((Uint128{high} << 64) | low) / divisor);
  remainder = low - quotient * divisor;  // the remainder is below 2^64
  return quotient;
#else
  return divide_128_portable(high, low, divisor, remainder);
#endif
}

SquaredDistance squared_distance(const Position& p, const Position& a,
                                 const Position& b) {
  const auto [dx, dy, vx, vy] = offsets_of(p, a, b);
  SquaredDistance distance;
  distance.denominator.limb[0] = 1;
  // Onto a or before it; this takes in a and b coinciding too.
  if (sign_of_sum(product(vx, dx), product(vy, dy)) <= 0) {
    distance.numerator = squared_length(vx, vy);
    return distance;
  }
  // p - b, as each coordinate is: below 2^32 in magnitude.
  const int64_t wx = vx - dx;
  const int64_t wy = vy - dy;
  if (sign_of_sum(product(wx, dx), product(wy, dy)) >= 0) {
    distance.numerator = squared_length(wx, wy);
    return distance;
  }
  const Term dy_vx = product(dy, vx);
  distance.numerator = square(magnitude_of_sum(
      product(dx, vy),
      Term{dy_vx.magnitude, !dy_vx.negative && dy_vx.magnitude != 0}));
  distance.denominator = squared_length(dx, dy);
  return distance;
}

double nearest_double(const Wide& value) {
  const int bits = bit_length(value);
  if (bits <= 64) return static_cast<double>(value.limb[0]);
  // The leading 64 bits, with a 1 in the lowest when a bit below them is
  // not 0: a double's 53 bits round from them as from the whole value.
  const int shift = bits - 64;
  bool lost;
  const Wide top = shift_right(value, shift, lost);
  return std::ldexp(static_cast<double>(top.limb[0] | (lost ? 1u : 0u)), shift);
}

double segment_distance(const Position& p, const Position& a,
                        const Position& b) {
  const auto [dx, dy, vx, vy] = offsets_of(p, a, b);
  if (sign_of_sum(product(vx, dx), product(vy, dy)) <= 0) {
    return std::sqrt(nearest_double(squared_length(vx, vy)));
  }
  const int64_t wx = vx - dx;
  const int64_t wy = vy - dy;
  if (sign_of_sum(product(wx, dx), product(wy, dy)) >= 0) {
    return std::sqrt(nearest_double(squared_length(wx, wy)));
  }
  const Term dy_vx = product(dy, vx);
  const Wide cross = magnitude_of_sum(
      product(dx, vy),
      Term{dy_vx.magnitude, !dy_vx.negative && dy_vx.magnitude != 0});
  return nearest_double(cross) /
         std::sqrt(nearest_double(squared_length(dx, dy)));
}

int compare(const SquaredDistance& x, const SquaredDistance& y) {
  return compare_wide(multiply(x.numerator, y.denominator),
                      multiply(y.numerator, x.denominator));
}

uint64_t distance_code(const SquaredDistance& distance) {
  const Wide& n = distance.numerator;
  const Wide& d = distance.denominator;
  if (is_zero(n)) return 0;
  if (n.limb[2] == 0 && n.limb[1] >> 63 == 0 && d.limb[1] == 0) {
    return narrow_code(n.limb[1], n.limb[0], d.limb[0]);
  }
  return wide_code(n, d);
}

DistanceKey distance_key(const Position& p, const Position& a,
                         const Position& b) {
  const auto [dx, dy, vx, vy] = offsets_of(p, a, b);
  if (!(within_quarter(dx) && within_quarter(dy) && within_quarter(vx) &&
        within_quarter(vy))) {
    return wide_key(p, a, b);
  }
  // Each product is at most 2^60 in magnitude, a sum of two at most 2^61;
  // p - b is less than 2^31 in magnitude, its square below 2^62.
  const int64_t along = vx * dx + vy * dy;
  const int64_t length = dx * dx + dy * dy;
  if (along <= 0) {
    return {whole_code(static_cast<uint64_t>(vx * vx + vy * vy)), 1};
  }
  if (along >= length) {
    const int64_t wx = vx - dx;
    const int64_t wy = vy - dy;
    return {whole_code(static_cast<uint64_t>(wx * wx + wy * wy)), 1};
  }
  const uint64_t cross = magnitude(dx * vy - dy * vx);
  uint64_t high;
  const uint64_t low = multiply_64(cross, cross, high);
  const auto denominator = static_cast<uint64_t>(length);
  return {narrow_code(high, low, denominator),
          denominator >> 32 == 0 ? static_cast<uint32_t>(denominator) : 0};
}

}  // namespace convert

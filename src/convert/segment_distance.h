// The squared distance from a position to a segment, exactly, and a 64-bit
// code of it that orders distances as they are ordered.
//
// Each position's two coordinates are taken as signed 32-bit values on a
// plane. The squared Euclidean distance from p to the closed segment from a
// to b is
//
//   |p - a|^2                 when p projects onto a or before it, or when
//                             a and b coincide;
//   |p - b|^2                 when p projects onto b or past it;
//   cross(b - a, p - a)^2
//     / |b - a|^2             otherwise: the perpendicular distance squared.
//
// A coordinate difference is less than 2^32 in magnitude, so a cross product
// is less than 2^65, its square less than 2^130, and a squared length less
// than 2^65: a distance is a fraction whose numerator is below 2^130 and
// whose denominator (1 for the two ends) is below 2^65. Two of them are
// compared by cross-multiplying, which takes products below 2^195; they are
// computed in four 64-bit limbs. No floating point is involved anywhere.

#ifndef RTETRK_CONVERT_SEGMENT_DISTANCE_H_
#define RTETRK_CONVERT_SEGMENT_DISTANCE_H_

#include <cstdint>

#include "convert/position.h"

namespace convert {

// An unsigned integer below 2^256, least significant limb first.
struct Wide {
  uint64_t limb[4] = {0, 0, 0, 0};
};

// Arithmetic on them, for results below 2^256: compare_wide() is negative,
// zero or positive as `a` is less than, equal to or greater than `b`;
// subtract() takes b <= a; shift_left() gives value * 2^shift, and
// shift_right() floor(value / 2^shift), for shift < 256, setting `lost`
// when a bit that is not 0 was shifted out.
int compare_wide(const Wide& a, const Wide& b);
Wide add(const Wide& a, const Wide& b);
Wide subtract(const Wide& a, const Wide& b);
Wide shift_left(const Wide& value, int shift);
Wide shift_right(const Wide& value, int shift, bool& lost);

// A squared distance: numerator / denominator, the denominator at least 1.
struct SquaredDistance {
  Wide numerator;    // below 2^130
  Wide denominator;  // below 2^65
};

// The squared distance from `p` to the closed segment from `a` to `b`.
SquaredDistance squared_distance(const Position& p, const Position& a,
                                 const Position& b);

// Compares two squared distances exactly: negative, zero or positive as `x`
// is less than, equal to or greater than `y`. It cross-multiplies, so it
// holds for any two fractions whose numerator times the other's denominator
// is below 2^256.
int compare(const SquaredDistance& x, const SquaredDistance& y);

// The leading bits of a distance that its code holds, and what is added to
// the exponent of the distance in the code.
constexpr int DISTANCE_CODE_MANTISSA_BITS = 54;
constexpr int DISTANCE_CODE_BIAS = 66;

// A code below 2^62 that orders squared distances: of two distances, the
// smaller never has the larger code. It is 0 for 0; otherwise, with
// e = floor(log2(distance)) (from -65 to 129) and m the distance's leading
// 54 bits, floor(distance * 2^(53 - e)),
//
//   bits 54-61  e + 66
//   bits 1-53   m - 2^53
//   bit 0       1 when the distance is not exactly m * 2^(e - 53)
//
// So two distances with different codes are ordered by their codes, and two
// with the same even code are equal; only two with the same odd code need
// compare() to be told apart.
uint64_t distance_code(const SquaredDistance& distance);

// The distance_code() of the squared distance from `p` to the closed
// segment from `a` to `b`, and that distance's denominator when it is below
// 2^32 (else 0), computed at once.
struct DistanceKey {
  uint64_t code;
  uint32_t small_denominator;
};
DistanceKey distance_key(const Position& p, const Position& a,
                         const Position& b);

// Whether two distances that have the code `code` and the same denominator
// d below 2^32 are equal, without comparing them: true when the code's e is
// at most 21. Both distances lie in [t, t + 2^(e - 53)), t the value of
// their leading bits, so their numerators differ by less than d 2^(e - 53),
// which is below 2^32 2^(21 - 53) = 1.
constexpr bool code_fixes_small_fraction(uint64_t code) {
  return code >> DISTANCE_CODE_MANTISSA_BITS <= 21 + DISTANCE_CODE_BIAS;
}

// The distance (not squared) from `p` to the closed segment from `a` to
// `b` as a double, computed the one way that gives the same bits on every
// machine: the integers of the squared distance's case (above) are each
// converted to the nearest double, and then
//
//   sqrt(|p - a|^2)  or  sqrt(|p - b|^2)  at the ends,
//   |cross| / sqrt(|b - a|^2)             between them,
//
// with IEEE operations, each rounded to nearest. (Built without contracting
// a multiplication and an addition into one, which some processors would
// round once instead of twice.)
double segment_distance(const Position& p, const Position& a,
                        const Position& b);

// The double nearest to `value` (below 2^128), ties to even.
double nearest_double(const Wide& value);

// The 128-bit product of `a` and `b`: returns its low 64 bits and puts the
// high 64 in `high`.
uint64_t multiply_64(uint64_t a, uint64_t b, uint64_t& high);
// The same, without a 128-bit integer type; multiply_64 uses it where the
// compiler has none.
uint64_t multiply_64_portable(uint64_t a, uint64_t b, uint64_t& high);

// (high * 2^64 + low) / divisor, for high < divisor (so that the quotient
// fits in 64 bits): returns the quotient and puts the remainder in
// `remainder`.
uint64_t divide_128(uint64_t high, uint64_t low, uint64_t divisor,
                    uint64_t& remainder);
// The same, without a 128-bit integer type; divide_128 uses it where the
// compiler has none.
uint64_t divide_128_portable(uint64_t high, uint64_t low, uint64_t divisor,
                             uint64_t& remainder);

}  // namespace convert

#endif  // RTETRK_CONVERT_SEGMENT_DISTANCE_H_

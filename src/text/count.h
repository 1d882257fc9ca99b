// How the tool writes a number, and a count with its noun.

#ifndef RTETRK_TEXT_COUNT_H_
#define RTETRK_TEXT_COUNT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// A number as every line writes it: plain decimal, no separators, whatever
// the locale.
std::string number(uint64_t value);

// The count and its noun: "1 record", "2 records", "0 records". The plural
// is the singular with an 's', unless `plural` gives it ("1 match",
// "2 matches").
std::string count_of(uint64_t count, std::string_view singular,
                     std::string_view plural = {});

}  // namespace text

#endif  // RTETRK_TEXT_COUNT_H_

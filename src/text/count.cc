/*
 * Writes a count as plain decimal digits followed by a singular or plural noun.
 */
#include "text/count.h"

namespace text {

std::string number(uint64_t value) { return std::to_string(value); }

std::string count_of(uint64_t count, std::string_view singular,
                     std::string_view plural) {
  std::string text = number(count) + " ";
  if (count == 1) return text.append(singular);
  // With no plural given, 2 and "byte" give "2 bytes".
  if (plural.empty()) return text.append(singular) + "s";
  return text.append(plural);
}

}  // namespace text

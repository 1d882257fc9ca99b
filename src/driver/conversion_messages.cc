#include "driver/conversion_messages.h"

#include <algorithm>
#include <utility>

#include "driver/text/diagnostics.h"
#include "driver/text/messages.h"

namespace driver {

namespace {

// Prints the limit message `count` times, many to a write.
void print_limit_messages(std::ostream& messages, uint64_t count) {
  constexpr size_t MESSAGE_BYTES = sizeof ROUTE_POINT_LIMIT_MESSAGE - 1;
  constexpr size_t MESSAGES_A_WRITE = 256;
  static const std::string block = [] {
    std::string text;
    for (size_t i = 0; i < MESSAGES_A_WRITE; ++i)
      text += ROUTE_POINT_LIMIT_MESSAGE;
    return text;
  }();
  while (count != 0) {
    const size_t now =
        static_cast<size_t>(std::min<uint64_t>(count, MESSAGES_A_WRITE));
    messages.write(block.data(),
                   static_cast<std::streamsize>(now * MESSAGE_BYTES));
    count -= now;
  }
}

}  // namespace

ConversionMessages::ConversionMessages(std::ostream* messages,
                                       std::ostream* diagnostics,
                                       std::string output, uint32_t capacity,
                                       bool once_per_route)
    : messages_(messages),
      diagnostics_(diagnostics),
      output_(std::move(output)),
      capacity_(capacity),
      once_per_route_(once_per_route) {}

void ConversionMessages::link_points_dropped(uint64_t count) {
  if (!messages_) return;
  if (once_per_route_) {
    if (told_) return;
    count = 1;
    told_ = true;
  }
  if (holding_) {
    held_ += count;
  } else {
    print_limit_messages(*messages_, count);
  }
}

void ConversionMessages::release() {
  holding_ = false;
  if (messages_) print_limit_messages(*messages_, held_);
  held_ = 0;
}

void ConversionMessages::route_cut(std::string_view name, uint64_t dropped) {
  told_ = false;
  if (diagnostics_) {
    *diagnostics_ << cut_route_line(output_, name, dropped, capacity_);
  }
}

}  // namespace driver

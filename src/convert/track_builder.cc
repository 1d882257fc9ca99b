#include "convert/track_builder.h"

#include <algorithm>
#include <cstring>

#include "convert/simplify.h"
#include "convert/track_record.h"
#include "gdb/predict.h"

namespace convert {

namespace {

// Room reserved up front: a full track of the default capacity and more.
// Memory is touched only as a route fills it, and a larger capacity grows
// the store as a route needs.
constexpr size_t MAX_INITIAL_STORE = 16 * 1024;
// Slots made at first, before any route needs them.
constexpr size_t FIRST_SLOTS = 256;

// The name of a route's track number `number`, counted from 1: the route's
// name for the first, "<name> #<number>" for the others.
std::string split_track_name(const std::string& name, uint32_t number) {
  if (number == 1) return name;
  return name + " #" + std::to_string(number);
}

// A position's 8 bytes as one word, for comparing and copying it whole.
uint64_t position_word(const Position& position) {
  static_assert(sizeof(Position) == sizeof(uint64_t), "two packed u32");
  uint64_t word;
  std::memcpy(&word, &position, sizeof word);
  return word;
}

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

TrackBuilder::TrackBuilder(gdb::ByteWriter& out, gdb::GdbVersion version,
                           const TrackOptions& options, std::ostream* messages)
    : out_(out),
      version_(version),
      options_(options),
      messages_(messages),
      write_while_reading_(options.long_route == LongRoute::split &&
                           !options.keep_routes) {
  // Room for a full track and the position that starts the next one.
  const size_t room =
      std::min<size_t>(size_t{options.capacity} + 1, MAX_INITIAL_STORE);
  store_.reserve(room);
  store_.resize(std::min(room, FIRST_SLOTS));
}

void TrackBuilder::reserve_slots(size_t slots) {
  if (slots <= store_.size()) return;
  // The store doubles, but not past the room reserved while that suffices.
  size_t size = std::max(slots, 2 * store_.size());
  if (slots <= store_.capacity()) size = std::min(size, store_.capacity());
  store_.resize(size);
}

void TrackBuilder::begin_route(std::string_view name) {
  name_.assign(name.data(), name.size());
  held_ = 0;
  tracks_written_ = 0;
  dropped_ = 0;
  too_long_ = false;
}

void TrackBuilder::add_positions(const Position* positions, size_t count) {
  const Position* next = positions;
  const Position* const end = positions + count;
  const size_t capacity = options_.capacity;
  if (held_ == 0 && next != end) {
    reserve_slots(1);
    store_[held_++] = *next++;
  }
  // While the track has room for all that is left, up to the room it has:
  // each position is stored, and the store grows past it only when it is
  // not a repeat of the one before.
  while (next != end && held_ < capacity) {
    size_t run = std::min(static_cast<size_t>(end - next), capacity - held_);
    reserve_slots(held_ + run);
    Position* stored = store_.data() + held_;
    // Each position is compared as one 64-bit word. It is stored in any
    // case and kept by a branch, which is predicted (repeats are rare), so
    // that where the next one goes is not waited for.
    uint64_t last = position_word(stored[-1]);
    for (const Position* stop = next + run; next != stop; ++next) {
      const uint64_t word = position_word(*next);
      std::memcpy(static_cast<void*>(stored), &word, sizeof word);
      if (RTETRK_LIKELY(word != last)) ++stored;
      last = word;
    }
    held_ = static_cast<size_t>(stored - store_.data());
  }
  if (next != end) add_beyond_capacity(next, static_cast<size_t>(end - next));
}

void TrackBuilder::add_beyond_capacity(const Position* positions,
                                       size_t count) {
  if (options_.long_route == LongRoute::cut) {
    dropped_ += count;
    if (messages_) print_limit_messages(*messages_, count);
    return;
  }
  for (const Position* next = positions; next != positions + count; ++next) {
    if (store_[held_ - 1] == *next) continue;
    reserve_slots(held_ + 1);
    store_[held_++] = *next;
    if (write_while_reading_ && !write_full_tracks()) too_long_ = true;
  }
}

bool TrackBuilder::write_split_track(const Position* positions,
                                     uint32_t count) {
  ++tracks_written_;
  return write_track_record(out_, split_track_name(name_, tracks_written_),
                            positions, count, version_);
}

// Writes full tracks while more positions are held than one track holds.
// Each next track starts with the last position of the one before, which
// stays held with what has not been written.
bool TrackBuilder::write_full_tracks() {
  const uint32_t capacity = options_.capacity;
  size_t first = 0;
  bool ok = true;
  while (ok && held_ - first > capacity) {
    ok = write_split_track(&store_[first], capacity);
    first += capacity - 1;
  }
  std::copy(store_.begin() + static_cast<std::ptrdiff_t>(first),
            store_.begin() + static_cast<std::ptrdiff_t>(held_),
            store_.begin());
  held_ -= first;
  return ok;
}

bool TrackBuilder::finish_route() {
  if (too_long_) return false;
  switch (options_.long_route) {
    case LongRoute::split:
      return write_full_tracks() &&
             write_split_track(store_.data(), static_cast<uint32_t>(held_));
    case LongRoute::simplify:
      // The store's slots past the path go, and those the path loses.
      store_.resize(held_);
      simplify_path(store_, options_.capacity);
      held_ = store_.size();
      break;
    case LongRoute::cut:
      break;
  }
  return write_track_record(out_, name_, store_.data(),
                            static_cast<uint32_t>(held_), version_);
}

}  // namespace convert

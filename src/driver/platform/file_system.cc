// What both systems share of the file system: the system's calls and the
// names of temporaries.

#include "driver/platform/file_system.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <random>
#include <string>

namespace driver {

namespace {

std::mt19937_64 seeded_generator() {
  auto now = static_cast<uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned entropy[2] = {0, 0};
  try {
    std::random_device device;
    entropy[0] = device();
    entropy[1] = device();
  } catch (const std::exception&) {
    // Without a random device the clock alone makes the names; the exclusive
    // create still keeps them apart.
  }
  std::seed_seq seed{entropy[0], entropy[1], static_cast<unsigned>(now),
                     static_cast<unsigned>(now >> 32)};
  return std::mt19937_64(seed);
}

}  // namespace

FileSystem& FileSystem::system() {
  static SystemFileSystem calls;
  return calls;
}

std::filesystem::path fresh_temporary_name() {
  static std::mutex mutex;
  static std::mt19937_64 random = seeded_generator();
  std::lock_guard<std::mutex> lock(mutex);
  return ".rtetrk-" + std::to_string(random()) + ".tmp";
}

}  // namespace driver

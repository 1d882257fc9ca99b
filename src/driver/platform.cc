// What the systems share of the file calls: those that stdio makes the same
// everywhere.

#include "driver/platform.h"

namespace driver {

bool OutputCalls::write(std::FILE* file, const uint8_t* data, size_t size) {
  return std::fwrite(data, 1, size, file) == size;
}

bool OutputCalls::flush(std::FILE* file) { return std::fflush(file) == 0; }

namespace {
OutputCalls system_calls;
OutputCalls* calls_in_use = &system_calls;
}  // namespace

OutputCalls& output_calls() { return *calls_in_use; }

void set_output_calls(OutputCalls* calls) {
  calls_in_use = calls ? calls : &system_calls;
}

}  // namespace driver

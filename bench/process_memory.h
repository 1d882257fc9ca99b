// What the benchmark programs read of their own memory use, on Linux.

#ifndef RTETRK_BENCH_PROCESS_MEMORY_H_
#define RTETRK_BENCH_PROCESS_MEMORY_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// A field of /proc/self/status in KiB (VmRSS, VmHWM), or 0.
inline uint64_t status_kib(const char* field) {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (!file) return 0;
  char line[256];
  uint64_t value = 0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      value = std::strtoull(line + length + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(file);
  return value;
}

}  // namespace bench

#endif  // RTETRK_BENCH_PROCESS_MEMORY_H_

#include "driver/platform/explorer_start.h"

namespace driver {

namespace {

// Little-endian, as every field of the headers is.
uint32_t little_endian(const uint8_t* data, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = value << 8 | data[i];
  return value;
}

}  // namespace

bool is_explorer_start(const StartFacts& facts) {
  return facts.processes_on_console == 1 && facts.stdin_is_console &&
         facts.stdout_is_console && facts.interactive_window_station &&
         facts.parent_found && facts.parent_created_before_us &&
         facts.parent_subsystem == SUBSYSTEM_WINDOWS_GUI;
}

std::optional<uint16_t> pe_subsystem(const uint8_t* data, size_t size) {
  // The MS-DOS header: "MZ", and at 0x3C the offset of the PE header.
  constexpr size_t PE_OFFSET_AT = 0x3C;
  if (size < PE_OFFSET_AT + 4 || data[0] != 'M' || data[1] != 'Z') return {};
  const size_t pe = little_endian(data + PE_OFFSET_AT, 4);
  // The signature (4 bytes), the file header (20 bytes, the optional
  // header's size at its offset 16), then the optional header: its magic,
  // and at its offset 68 the subsystem.
  constexpr size_t OPTIONAL_HEADER = 4 + 20;
  constexpr size_t SUBSYSTEM_AT = 68;
  if (pe > size || size - pe < OPTIONAL_HEADER + SUBSYSTEM_AT + 2) return {};
  const uint8_t* header = data + pe;
  if (header[0] != 'P' || header[1] != 'E' || header[2] != 0 ||
      header[3] != 0) {
    return {};
  }
  const uint32_t optional_size = little_endian(header + 4 + 16, 2);
  const uint32_t magic = little_endian(header + OPTIONAL_HEADER, 2);
  constexpr uint32_t PE32 = 0x10B, PE32_PLUS = 0x20B;
  if ((magic != PE32 && magic != PE32_PLUS) ||
      optional_size < SUBSYSTEM_AT + 2) {
    return {};
  }
  return static_cast<uint16_t>(
      little_endian(header + OPTIONAL_HEADER + SUBSYSTEM_AT, 2));
}

}  // namespace driver

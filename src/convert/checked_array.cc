/*
 * Wraps realloc so that a count times size that overflows, or a size the test hook refuses, fails
 * with null.
 */
#include "convert/checked_array.h"

#include <cstdlib>

namespace convert {

namespace {

AllocationCheck allocation_check = nullptr;

}  // namespace

void* reallocate_checked(void* pointer, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const size_t bytes = count * size;
  if (allocation_check && !allocation_check(bytes)) return nullptr;
  // Zero bytes asks for one, so a null return only means failure.
  return std::realloc(pointer, bytes == 0 ? 1 : bytes);
}

void release_checked(void* pointer) { std::free(pointer); }

void set_allocation_check(AllocationCheck check) { allocation_check = check; }

}  // namespace convert

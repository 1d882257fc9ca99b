// The console on POSIX systems: the standard descriptors.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "driver/platform/console.h"

namespace driver {

const char NULL_DEVICE[] = "/dev/null";

std::error_code open_closed_standard_streams() {
  for (int descriptor = 0; descriptor <= STDERR_FILENO; ++descriptor) {
    // Only a descriptor that fcntl reports as EBADF is closed; an open one, or any other error, is
    // left as it is.
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is this one: those below it are open.
    int opened;
    do {
      opened = open(NULL_DEVICE, O_RDWR);
    } while (opened == -1 && errno == EINTR);
    // Stops at the first descriptor that cannot be opened; lower ones stay open on the null
    // device.
    if (opened == -1) return std::error_code(errno, std::generic_category());
  }
  return {};
}

bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

bool standard_streams_share_terminal() {
  struct stat out, err;
  // Both streams must be terminals and share st_rdev, one terminal device; two different terminals
  // give false.
  return standard_output_is_terminal() && standard_error_is_terminal() &&
         fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
         out.st_rdev == err.st_rdev;
}

std::error_code write_standard_output(const char* data, size_t size) {
  while (size != 0) {
    // A short write moves `data` on and loops for the rest; EINTR retries unchanged. A closed pipe
    // gives EPIPE, which compares equal to std::errc::broken_pipe.
    const ssize_t written = ::write(STDOUT_FILENO, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::error_code(errno, std::generic_category());
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return {};
}

}  // namespace driver

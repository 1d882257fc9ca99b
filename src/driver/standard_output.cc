/*
 * Collects standard output in a fixed buffer and hands it to write_standard_output() whenever the
 * buffer fills, on sync() and at destruction; with line_by_line, also when a put ends in a
 * newline. Once a write has failed, each later drain discards what is buffered, so error() keeps
 * that first failure.
 */
#include "driver/standard_output.h"

#include <cstring>

#include "driver/platform/console.h"

namespace driver {

StandardOutput::StandardOutput(bool line_by_line)
    : line_by_line_(line_by_line) {
  setp(buffer_, buffer_ + BUFFER_SIZE);
}

StandardOutput::~StandardOutput() { drain(); }

void StandardOutput::drain() {
  const size_t size = static_cast<size_t>(pptr() - pbase());
  if (size != 0 && !error_) error_ = write_standard_output(pbase(), size);
  setp(buffer_, buffer_ + BUFFER_SIZE);
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  drain();
  if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (line_by_line_ && c == '\n') drain();
  return c;
}

std::streamsize StandardOutput::xsputn(const char* text,
                                       std::streamsize count) {
  std::streamsize left = count;
  while (left > 0) {
    if (pptr() == epptr()) drain();
    const std::streamsize room = epptr() - pptr();
    const std::streamsize now = left < room ? left : room;
    std::memcpy(pptr(), text, static_cast<size_t>(now));
    pbump(static_cast<int>(now));
    text += now;
    left -= now;
  }
  // Only the text's last byte counts: a newline earlier in the same call waits for a later drain.
  if (line_by_line_ && count > 0 && text[-1] == '\n') drain();
  return count;
}

int StandardOutput::sync() {
  drain();
  return 0;
}

}  // namespace driver

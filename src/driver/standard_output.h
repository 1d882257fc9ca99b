// Standard output that remembers whether it could be written.

#ifndef RTETRK_DRIVER_STANDARD_OUTPUT_H_
#define RTETRK_DRIVER_STANDARD_OUTPUT_H_

#include <cstddef>
#include <streambuf>
#include <system_error>

namespace driver {

// A stream buffer over the process's standard output. Text is handed to the
// system as the run goes: each line at once when a person reads it
// (`line_by_line`), else whenever the buffer fills. A write that fails is
// dropped, the run goes on, and error() keeps the first failure, so that
// the end of the run can report it.
class StandardOutput : public std::streambuf {
 public:
  explicit StandardOutput(bool line_by_line);
  ~StandardOutput() override;

  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Why the first write that failed did; nothing if none did.
  std::error_code error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Hands what is buffered to the system.
  void drain();

  static constexpr size_t BUFFER_SIZE = 64 * 1024;
  char buffer_[BUFFER_SIZE];
  const bool line_by_line_;
  std::error_code error_;
};

}  // namespace driver

#endif  // RTETRK_DRIVER_STANDARD_OUTPUT_H_

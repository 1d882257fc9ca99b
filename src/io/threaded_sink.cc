#include "io/threaded_sink.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace io {

namespace {

// How long a caller that finds the thread still writing the block before
// keeps looking before it sleeps. The thread mostly has the block written
// within that while, sooner than a sleeping caller would be woken. Measured
// at 256 MiB on a 2-core machine shared with other work (medians of 97
// rounds): files of mostly waypoints and tracks, whose blocks the caller
// fills faster than the thread writes them, convert 8% faster with it;
// files of routes, whose blocks come more slowly, 2% slower, well within
// the spread between rounds. The writing thread does not look for the next
// block in this way: doing so as well made both kinds of file slower, by 9%
// and 4%.
constexpr std::chrono::microseconds SPIN_TIME(250);

// Waits until `done()` holds or SPIN_TIME has passed.
template <typename Done>
void spin_until(Done done) {
  const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
  while (!done() && std::chrono::steady_clock::now() <= until) {
    std::this_thread::yield();
  }
}

}  // namespace

ThreadedSink::ThreadedSink(ByteSink& target, uint64_t start_bytes,
                           unsigned cores)
    : target_(target),
      start_bytes_(start_bytes),
      // On one core the thread would only take turns with the caller's.
      stopped_(cores == 1) {}

ThreadedSink::~ThreadedSink() { abandon(); }

void ThreadedSink::abandon() { stop(true); }

bool ThreadedSink::start_if_due(size_t size) {
  if (started_ || stopped_) return started_ && !stopped_;
  if (written_ + size <= start_bytes_) return false;
  try {
    thread_ = std::thread(&ThreadedSink::run, this);
  } catch (const std::system_error&) {
    // No thread to be had: the caller's thread writes everything.
    stopped_ = true;
    return false;
  }
  started_ = true;
  return true;
}

bool ThreadedSink::write(const uint8_t* data, size_t size) {
  // Bytes that are only lent are written here, once the thread has written
  // what it holds, so that they keep their place in the output.
  if (started_ && !stopped_) {
    std::unique_lock<std::mutex> lock = wait_until_idle();
    if (failed_) return false;
  }
  written_ += size;
  return target_.write(data, size);
}

bool ThreadedSink::write_buffer(std::unique_ptr<uint8_t[]>& block, size_t size,
                                size_t capacity) {
  if (!start_if_due(size)) {
    written_ += size;
    return target_.write(block.get(), size);
  }
  std::unique_lock<std::mutex> lock = wait_until_idle();
  if (failed_) return false;
  // The block the thread wrote last becomes the writer's next one.
  if (!block_ || block_capacity_ != capacity) {
    block_.reset(new uint8_t[capacity]);
    block_capacity_ = capacity;
  }
  std::swap(block_, block);
  block_size_ = size;
  pending_ = true;
  written_ += size;
  const bool wake = thread_asleep_;
  lock.unlock();
  if (wake) work_.notify_one();
  return true;
}

std::unique_lock<std::mutex> ThreadedSink::wait_until_idle() {
  spin_until([this] { return !pending_.load(); });
  std::unique_lock<std::mutex> lock(mutex_);
  if (pending_) {
    caller_asleep_ = true;
    idle_.wait(lock, [this] { return !pending_; });
    caller_asleep_ = false;
  }
  return lock;
}

bool ThreadedSink::finish() {
  bool ok = true;
  if (started_ && !stopped_) {
    std::unique_lock<std::mutex> lock = wait_until_idle();
    ok = !failed_;
  }
  stop(false);
  return ok && target_.finish();
}

void ThreadedSink::stop(bool drop_pending) {
  if (!started_ || stopped_) {
    stopped_ = true;
    return;
  }
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    drop_pending_ = drop_pending;
    wake = thread_asleep_;
  }
  if (wake) work_.notify_one();
  thread_.join();
  stopped_ = true;
}

void ThreadedSink::run() {
  // The thread sleeps as soon as it has nothing to write.
  auto has_work = [this] { return pending_ || quit_; };
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!has_work()) {
      thread_asleep_ = true;
      work_.wait(lock, has_work);
      thread_asleep_ = false;
    }
    if (!pending_ || drop_pending_) return;
    // Once a write has failed, no further write is made.
    if (!failed_) {
      lock.unlock();
      bool ok = target_.write(block_.get(), block_size_);
      lock.lock();
      if (!ok) failed_ = true;
    }
    pending_ = false;
    if (caller_asleep_) idle_.notify_one();
  }
}

}  // namespace io

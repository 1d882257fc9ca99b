#include "gdb/threaded_sink.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace gdb {

namespace {

// How long a side that waits for the other keeps looking before it sleeps.
// Waking a sleeping thread costs more than a block takes to produce or to
// write, so a wait that ends this soon is spent awake.
constexpr std::chrono::microseconds SPIN_TIME(250);

// Waits until `done()` holds or SPIN_TIME has passed; whether it holds.
template <typename Done>
bool spin_until(Done done) {
  const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

ThreadedSink::ThreadedSink(ByteSink& target, uint64_t start_bytes,
                           unsigned cores)
    : target_(target),
      start_bytes_(start_bytes),
      // On one core the thread would only take turns with the caller's.
      stopped_(cores == 1) {}

ThreadedSink::~ThreadedSink() { stop(); }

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
  stop();
  return ok && target_.finish();
}

void ThreadedSink::stop() {
  if (!started_ || stopped_) return;
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    wake = thread_asleep_;
  }
  if (wake) work_.notify_one();
  thread_.join();
  stopped_ = true;
}

void ThreadedSink::run() {
  auto has_work = [this] { return pending_.load() || quit_.load(); };
  // Whether to look for the next block before sleeping: while blocks come
  // sooner than SPIN_TIME. When they come slowly (the input is slow), the
  // thread sleeps at once, so that the looking costs nothing.
  bool spin = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!has_work()) {
      lock.unlock();
      spin = spin && spin_until(has_work);
      lock.lock();
      if (!spin) {
        const auto slept = std::chrono::steady_clock::now();
        thread_asleep_ = true;
        work_.wait(lock, has_work);
        thread_asleep_ = false;
        spin = std::chrono::steady_clock::now() - slept < SPIN_TIME;
      }
    }
    if (!pending_) return;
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

}  // namespace gdb

// Writing the output on a thread of its own, so that the conversion goes on
// while the system takes the bytes.
//
// ThreadedSink sits between a ByteWriter and the sink that writes the
// output. A small output is written as if it were not there: its first
// start_bytes go straight through, on the caller's thread, and no thread is
// started. Past them, one writing thread takes over. Each full buffer of the
// writer is handed to it whole, and the writer gets the block that the
// thread wrote before in its place, so two blocks take turns and no byte is
// copied: the writer fills one while the thread writes the other. The
// writer waits only when it has filled its block before the thread has
// written the other.
//
// A writer that finds the thread still writing the block before keeps
// looking for a short while before it sleeps: the thread mostly has it
// written within that while, sooner than a sleeping writer would be woken.
// The thread sleeps as soon as it has nothing to write.
//
// A write that fails on the thread is reported by the next write() or
// write_buffer(), or by finish(), which waits until everything handed over
// is written and then finishes the target. A sink that is not finished is
// abandoned: abandon(), which the destructor calls, lets the thread end the
// write it is in, drops a block that it has not begun, and joins it. Only
// then may the target be closed or removed: the owner of the target keeps
// the sink in a scope that ends before it does either. Where no thread can
// be started, or where
// there is only one core, which the two threads would merely take turns on,
// the writing stays on the caller's thread.

#ifndef RTETRK_IO_THREADED_SINK_H_
#define RTETRK_IO_THREADED_SINK_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "io/byte_writer.h"

namespace io {

class ThreadedSink : public ByteSink {
 public:
  // Below a few MiB, a thread costs more than it saves.
  static constexpr uint64_t DEFAULT_START_BYTES = 4 << 20;

  // Does not own `target`, which must outlive this sink. The thread starts
  // with the first buffer that takes the output past `start_bytes`, unless
  // `cores` is 1; 0 stands for an unknown number, which may be more.
  explicit ThreadedSink(ByteSink& target,
                        uint64_t start_bytes = DEFAULT_START_BYTES,
                        unsigned cores = std::thread::hardware_concurrency());
  ~ThreadedSink() override;

  ThreadedSink(const ThreadedSink&) = delete;
  ThreadedSink& operator=(const ThreadedSink&) = delete;

  bool write(const uint8_t* data, size_t size) override;
  bool write_buffer(std::unique_ptr<uint8_t[]>& block, size_t size,
                    size_t capacity) override;
  bool finish() override;

  // Ends the writing without finishing it: the thread, if it runs, ends
  // after the write it is in, and a block handed over that it has not begun
  // is not written. Nothing reaches the target after this returns.
  void abandon();

  // Whether the writing thread was started.
  bool started() const { return started_; }

 private:
  // Starts the thread if `size` more bytes take the output past the start;
  // whether the thread runs.
  bool start_if_due(size_t size);
  // Waits until the thread holds no block, and returns the lock held.
  std::unique_lock<std::mutex> wait_until_idle();
  // Stops the thread, if it runs, after the block it holds, or with
  // `drop_pending` after the write it is in.
  void stop(bool drop_pending);
  // The writing thread.
  void run();

  ByteSink& target_;
  const uint64_t start_bytes_;
  uint64_t written_ = 0;  // bytes handed over so far
  bool started_ = false;
  bool stopped_ = false;  // or no thread is to be started

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable work_;  // a block to write, or the stop
  std::condition_variable idle_;  // the block is written
  // Changed under mutex_. While pending_, the thread owns block_ and writes
  // its first block_size_ bytes; otherwise block_ is the spare (or null).
  std::unique_ptr<uint8_t[]> block_;
  size_t block_size_ = 0;
  size_t block_capacity_ = 0;
  // Read without the lock too, by a caller that waits for the thread.
  std::atomic<bool> pending_{false};
  bool quit_ = false;
  bool drop_pending_ = false;  // with quit_: a block not begun is dropped
  bool failed_ = false;
  // Which side sleeps on its condition, to be woken by the other.
  bool thread_asleep_ = false;
  bool caller_asleep_ = false;
};

}  // namespace io

#endif  // RTETRK_IO_THREADED_SINK_H_

#include "io/threaded_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_file.h"
#include "convert/conversion.h"
#include "support/memory_sink.h"

namespace io {
namespace {

// Keeps what it is handed; fails every write after `room` bytes, and counts
// the writes it gets after its first failure and those made on another
// thread than the one that created it.
class TargetSink : public ByteSink {
 public:
  explicit TargetSink(size_t room = SIZE_MAX) : room_(room) {}
  bool write(const uint8_t* data, size_t size) override {
    if (std::this_thread::get_id() != creator_) ++thread_writes;
    if (failed_) ++writes_after_failure;
    if (size > room_ - bytes.size()) {
      failed_ = true;
      return false;
    }
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool finish() override {
    ++finishes;
    return true;
  }
  std::string bytes;
  int writes_after_failure = 0;
  int thread_writes = 0;
  int finishes = 0;

 private:
  const std::thread::id creator_ = std::this_thread::get_id();
  size_t room_;
  bool failed_ = false;
};

// Writes `count` numbered bytes through the writer in a mix of single
// bytes, small blocks and blocks larger than its buffer; returns them.
std::string write_mixed(ByteWriter& out, size_t count) {
  std::string expected;
  size_t step = 0;
  while (expected.size() < count) {
    std::string piece;
    size_t length = (step++ % 5 == 4) ? 300 : step % 7;
    for (size_t i = 0; i < length || piece.empty(); ++i) {
      piece += static_cast<char>('a' + (expected.size() + piece.size()) % 26);
    }
    if (piece.size() == 1) {
      out.put(static_cast<uint8_t>(piece[0]));
    } else {
      out.write(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
    }
    expected += piece;
  }
  return expected;
}

TEST(ThreadedSink, WritesEverythingInOrderBeforeAndAfterTheThreadStarts) {
  struct Case {
    uint64_t start_bytes;
    size_t buffer_size;
    unsigned cores;
    bool starts;
  };
  const Case cases[] = {
      {0, 64, 2, true},              // at the first buffer
      {1000, 64, 2, true},           // midway
      {1000, 1, 2, true},            // one byte a buffer
      {5000, 4096, 2, true},         // buffers larger than the rest
      {0, 64, 0, true},              // an unknown number of cores
      {1 << 20, 64, 2, false},       // a small output: no thread
      {UINT64_MAX, 4096, 2, false},  // never
      {0, 64, 1, false},             // one core: no thread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start_bytes) + " " +
                 std::to_string(c.buffer_size) + " " + std::to_string(c.cores));
    TargetSink target;
    ThreadedSink sink(target, c.start_bytes, c.cores);
    ByteWriter out(sink, c.buffer_size);
    std::string expected = write_mixed(out, 20000);
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(sink.started(), c.starts);
    EXPECT_EQ(target.thread_writes > 0, c.starts);
    EXPECT_EQ(target.bytes, expected);
    EXPECT_EQ(target.finishes, 1);
  }
}

TEST(ThreadedSink, AFailedWriteOnTheThreadEndsTheWriting) {
  // The target fails before, at and after the start of the thread.
  for (size_t room : {size_t{100}, size_t{1000}, size_t{5000}}) {
    SCOPED_TRACE(room);
    TargetSink target(room);
    ThreadedSink sink(target, 1000, 2);
    ByteWriter out(sink, 64);
    std::string expected = write_mixed(out, 20000);
    EXPECT_FALSE(out.finish());
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(target.bytes, expected.substr(0, target.bytes.size()));
    EXPECT_LE(target.bytes.size(), room);
    EXPECT_EQ(target.writes_after_failure, 0);
    EXPECT_EQ(target.finishes, 0);
  }
}

TEST(ThreadedSink, AnAbandonedOutputStopsTheThread) {
  TargetSink target;
  {
    ThreadedSink sink(target, 0, 2);
    ByteWriter out(sink, 16);
    write_mixed(out, 10000);
    EXPECT_TRUE(sink.started());
  }
  EXPECT_EQ(target.finishes, 0);
  // What was handed over before is written, in order, none of it twice.
  EXPECT_GT(target.bytes.size(), 0u);
  EXPECT_EQ(target.bytes.size() % 16, 0u);
}

// Converts `input` with the default options through a writer with a buffer
// of `buffer_size` into `sink`; whether it converted.
bool convert_into(const std::vector<uint8_t>& input, ByteSink& sink,
                  size_t buffer_size) {
  MemorySource source(input.data(), input.size());
  ByteReader in(source);
  ByteWriter out(sink, buffer_size);
  convert::TrackObserver none;
  return convert::convert_stream(in, out, {}, none).ok();
}

// Large files of both profiles, converted with the writing thread, give the
// bytes they give without it. The thread starts after the first MiB, in the
// middle of the conversion, and writes hundreds of small blocks, between
// which the caller writes the large blocks that it only lends.
TEST(ThreadedSink, LargeConversionIsTheSameOnTheThread) {
  constexpr size_t BUFFER_SIZE = 8 << 10;
  for (bench::Profile profile :
       {bench::Profile::records, bench::Profile::routes}) {
    SCOPED_TRACE(static_cast<int>(profile));
    gdbtest::MemorySink input;
    {
      ByteWriter out(input);
      bench::write_bench_file(out, profile, gdb::VERSION_M, 6 << 20);
      ASSERT_TRUE(out.flush());
    }
    gdbtest::MemorySink expected;
    ASSERT_TRUE(convert_into(input.bytes(), expected, BUFFER_SIZE));

    TargetSink target;
    ThreadedSink sink(target, 1 << 20, 2);
    ASSERT_TRUE(convert_into(input.bytes(), sink, BUFFER_SIZE));
    EXPECT_TRUE(sink.started());
    EXPECT_GT(target.thread_writes, 300);
    EXPECT_EQ(target.finishes, 1);
    ASSERT_EQ(target.bytes.size(), expected.bytes().size());
    EXPECT_TRUE(std::equal(
        target.bytes.begin(), target.bytes.end(), expected.bytes().begin(),
        [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  }
}

// Holds each write made on the writing thread until it is let go; says
// when one has begun.
class GatedSink : public ByteSink {
 public:
  bool write(const uint8_t* data, size_t size) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++writes_begun_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  void wait_for_writes(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return writes_begun_ >= count; });
  }
  void open_gate() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::string bytes;  // read once the writing thread is joined

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int writes_begun_ = 0;
  bool open_ = false;
};

// An abandoned sink has let the write in progress end, and joined its
// thread, when abandon() returns: its target may be closed then. (A block
// handed over but not begun, which abandon() drops, can't be set up from
// outside: the writer hands one over only once the thread is idle.)
TEST(ThreadedSink, AbandonReturnsOnceTheWriteInProgressHasEnded) {
  GatedSink target;
  ThreadedSink sink(target, 0, 2);
  ByteWriter out(sink, 4);
  for (char c : std::string("abcdx")) out.put(static_cast<uint8_t>(c));
  target.wait_for_writes(1);  // "abcd", held at the gate
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    target.open_gate();
  });
  sink.abandon();
  EXPECT_EQ(target.bytes, "abcd");
  release.join();
  EXPECT_EQ(target.bytes, "abcd");
}

}  // namespace
}  // namespace io

// The buffers each thread keeps for the pages it converts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "conversion/memory/kept_blocks.h"
#include "conversion/memory/thread_buffers.h"

namespace quillet {
namespace {

struct Borrowing {
  ThreadBuffer kind;
  std::size_t bytes;
};

// Fills every borrowed buffer with its own byte, whole, then checks that
// each still holds only its byte: no two holders share memory.
void ExpectApart(const std::vector<Borrowing>& borrowings) {
  std::vector<std::unique_ptr<BorrowedBuffer>> held;
  for (const Borrowing& borrowing : borrowings) {
    held.push_back(std::make_unique<BorrowedBuffer>(borrowing.kind, borrowing.bytes));
    ASSERT_EQ(held.back()->size(), borrowing.bytes);
    std::fill_n(held.back()->data(), borrowing.bytes, static_cast<std::uint8_t>(held.size()));
  }
  for (std::size_t at = 0; at < held.size(); ++at) {
    const BorrowedBuffer& buffer = *held[at];
    const auto mark = static_cast<std::uint8_t>(at + 1);
    EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + buffer.size(), [mark](std::uint8_t byte) {
      return byte == mark;
    })) << "buffer " << at << " was overwritten";
  }
}

// More holders of a kind than the thread keeps, and buffers larger than
// the thread's, get memory of their own.
TEST(ThreadBuffers, NoTwoHoldersShareMemory) {
  ExpectApart({{ThreadBuffer::PageText, 128 * 1024 + 192},
               {ThreadBuffer::Values, 64 * 1024 + 128},
               {ThreadBuffer::Sink, 64 * 1024},
               {ThreadBuffer::Sink, 16},
               {ThreadBuffer::Sink, 64 * 1024},
               {ThreadBuffer::PageText, 100},
               {ThreadBuffer::Values, 1 << 20}});
}

// The next page's reading finds the memory the last one was read in, on
// the same thread or another: a batch's threads that wait for the disk
// between their pages keep no memory of their own.
TEST(ThreadBuffers, AreKeptForTheNextPage) {
  // Sets that earlier tests' threads gave back could be taken instead.
  GiveBackKeptBlocks();
  // Memory given back to the system and mapped again may come at the same
  // address, but cleared: the mark shows that it was kept.
  constexpr std::uint8_t kMark = 0x5A;
  const std::uint8_t* first = nullptr;
  {
    const BorrowedBuffer text(ThreadBuffer::PageText, 4096);
    text.data()[100] = kMark;
    first = text.data();
  }
  {
    const BorrowedBuffer again(ThreadBuffer::PageText, 128 * 1024);
    EXPECT_EQ(again.data(), first);
    EXPECT_EQ(again.data()[100], kMark);
  }
  const std::uint8_t* on_another_thread = nullptr;
  std::uint8_t mark_there = 0;
  std::thread([&on_another_thread, &mark_there] {
    const BorrowedBuffer text(ThreadBuffer::PageText, 4096);
    on_another_thread = text.data();
    mark_there = text.data()[100];
  }).join();
  EXPECT_EQ(on_another_thread, first);
  EXPECT_EQ(mark_there, kMark);
}

TEST(ThreadBuffers, EachThreadHasItsOwn) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (std::size_t thread = 0; thread < failures.size(); ++thread) {
    threads.emplace_back([thread, &failures] {
      const BorrowedBuffer sink(ThreadBuffer::Sink, 64 * 1024);
      const auto mark = static_cast<std::uint8_t>(thread + 1);
      for (int round = 0; round < 200; ++round) {
        std::fill_n(sink.data(), sink.size(), mark);
        std::this_thread::yield();
        failures[thread] += std::count_if(sink.data(), sink.data() + sink.size(),
                                          [mark](std::uint8_t byte) { return byte != mark; }) != 0;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace quillet

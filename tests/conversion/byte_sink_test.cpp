#include "conversion/pixels/byte_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/capture_pages.h"

namespace quillet {
namespace {

using testing::Bytes;

// Bytes put every way a writer puts them: one at a time, as pixels, as
// spans of any length, and through Room with scratch written beyond what
// is taken. Every store but the last ends at a drain point, and the bytes
// arrive whole and in order, the scratch never among them.
TEST(ByteSink, DrainsEndExactlyAtTheirPoints) {
  for (const std::uint64_t ahead : {0u, 10u, 95u}) {
    for (const std::size_t every : {64u, 96u, 1000u}) {
      SCOPED_TRACE(::testing::Message() << ahead << " ahead, every " << every);
      testing::MemoryOutput stores;
      Bytes expected;
      {
        ByteSink sink(stores, DrainPoints{.ahead = ahead, .every = every});
        for (unsigned step = 0; step < 3000; ++step) {
          const auto byte = static_cast<std::uint8_t>(step);
          switch (step % 4) {
            case 0:
              sink.Put(byte);
              expected.push_back(byte);
              break;
            case 1:
              sink.PutPixel(byte, byte ^ 1u, byte ^ 2u);
              expected.insert(expected.end(), {byte, static_cast<std::uint8_t>(byte ^ 1u), static_cast<std::uint8_t>(byte ^ 2u)});
              break;
            case 2: {
              const Bytes span(step * 7 % 300, byte);
              sink.Put(span);
              expected.insert(expected.end(), span.begin(), span.end());
              break;
            }
            default: {
              const std::span<std::uint8_t> room = sink.Room(16);
              const std::size_t taken = std::min<std::size_t>(room.size(), step * 13 % 40);
              std::fill(room.begin(), room.end(), 0xEE);
              std::fill_n(room.begin(), taken, byte);
              sink.Advance(taken);
              expected.insert(expected.end(), taken, byte);
            }
          }
        }
        ASSERT_TRUE(sink.Flush());
      }
      EXPECT_EQ(stores.written, expected);
      ASSERT_GT(stores.store_ends.size(), 2u);
      for (std::size_t store = 0; store + 1 < stores.store_ends.size(); ++store) {
        EXPECT_EQ((ahead + stores.store_ends[store]) % every, 0u) << "store " << store;
      }
    }
  }
}

}  // namespace
}  // namespace quillet

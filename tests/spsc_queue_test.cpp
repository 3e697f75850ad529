/*
 * Checks the queue's order and its limits when full and empty on one thread, then its order
 * between one pushing and one popping thread.
 */
#include "pc/spsc_queue.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(SpscQueue, FirstInFirstOutUpToCapacity) {
  pc::SpscQueue<int, 4> queue;
  int item = -1;
  EXPECT_EQ(queue.front(), nullptr);
  EXPECT_FALSE(queue.tryPop(item));
  int next = 0, expected = 0;
  for (int round = 0; round < 10; ++round) {  // runs the counters round the ring many times
    SCOPED_TRACE(round);
    while (queue.push(next)) ++next;
    // A refused push leaves next as it was, so the difference is what the queue holds: in round 1,
    // 7 - 3 = 4.
    EXPECT_EQ(next - expected, 4);
    ASSERT_NE(queue.front(), nullptr);
    EXPECT_EQ(*queue.front(), expected);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(queue.tryPop(item));
      EXPECT_EQ(item, expected++);
    }
  }
}

TEST(SpscQueue, TwoThreadsPassEveryItemInOrder) {
  pc::SpscQueue<long, 64> queue;
  // Far more items than the 64 places, so the producer cannot finish before the consumer starts
  // popping.
  constexpr long kItems = 200000;
  std::thread producer([&] {
    for (long i = 0; i < kItems; ++i) {
      while (!queue.push(i)) std::this_thread::yield();
    }
  });
  long expected = 0, item = 0;
  while (expected < kItems) {
    if (!queue.tryPop(item)) continue;
    if (item != expected) break;
    ++expected;
  }
  producer.join();
  EXPECT_EQ(expected, kItems);
}

}  // namespace

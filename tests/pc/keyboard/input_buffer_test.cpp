#include "pc/keyboard/input_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Hands out the chunks in turn; nullopt is an end of input.
pc::InputBuffer::Refill chunks(std::vector<std::optional<std::string>> list, int* calls) {
  auto next = std::make_shared<std::size_t>(0);
  return [list = std::move(list), next, calls](std::string& append) {
    ++*calls;
    if (*next == list.size()) return false;
    const std::optional<std::string>& chunk = list[(*next)++];
    if (!chunk) return false;
    append += *chunk;
    return true;
  };
}

TEST(InputBuffer, RefillsOnlyAsFarAsAskedAndAcrossEmptyChunks) {
  int calls = 0;
  pc::InputBuffer in(chunks({"ab", "",
                             "c\xff"
                             "d"},
                            &calls));
  EXPECT_EQ(in.peek(), 'a');
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(in.peek(3), 0xFF);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(in.buffered(), 5u);
  EXPECT_EQ(in.get(), 'a');
  in.consume(2);
  EXPECT_EQ(in.buffered(), 2u);
  EXPECT_EQ(in.get(), 0xFF);
  EXPECT_EQ(in.get(), 'd');
  EXPECT_EQ(in.peek(), -1);
  EXPECT_EQ(in.buffered(), 0u);
}

TEST(InputBuffer, EndOfInputIsFinal) {
  int calls = 0;
  pc::InputBuffer in(chunks({"1\n", std::nullopt, "2"}, &calls));
  EXPECT_EQ(in.get(), '1');
  EXPECT_EQ(in.peek(1), -1);  // past the end: what is there stays
  EXPECT_EQ(in.get(), '\n');
  EXPECT_EQ(in.get(), -1);
  EXPECT_EQ(in.peek(), -1);
  EXPECT_EQ(calls, 2) << "a reader peeking twice at the end must not wait for a second end";
}

TEST(InputBuffer, LongStreamsKeepTheirOrder) {
  std::vector<std::optional<std::string>> list;
  std::string all;
  for (int i = 0; i < 1000; ++i) {
    std::string chunk(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26));
    all += chunk;
    list.emplace_back(chunk);
  }
  int calls = 0;
  pc::InputBuffer in(chunks(list, &calls));
  std::string read;
  for (int c = in.get(); c >= 0; c = in.get()) read += static_cast<char>(c);
  EXPECT_EQ(read, all);
}

// Skipping an endless line, byte by byte as a refused line is skipped, holds no
// more than a few reads' worth, however much passes through.
TEST(InputBuffer, AnEndlessStreamReadThroughKeepsMemoryBounded) {
  std::size_t given = 0;
  std::size_t most = 0;  // the most the buffer held, as each refill finds it
  pc::InputBuffer in([&given, &most](std::string& append) {
    most = std::max(most, append.size());
    append.append(4096, '1');
    given += 4096;
    return given < (16u << 20);
  });
  while (in.get() >= 0) {
  }
  EXPECT_GE(given, 16u << 20);
  EXPECT_LE(most, 3u * 4096);
}

}  // namespace

#include "pc/process/stderr_aside.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/captured_stderr.hpp"

namespace {

using testsupport::readAll;

// What is written while it lives goes aside, nested or not, and is told; fd 2 comes back.
TEST(StderrAside, WritesMeanwhileGoAsideAreToldAndItComesBack) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  int saved = dup(2);
  dup2(fileno(file), 2);
  ASSERT_EQ(write(2, "a", 1), 1);
  bool quiet = true, outer = false, inner = false;
  {
    pc::StderrAside aside;
    quiet = !aside.written();
    ASSERT_EQ(write(2, "b", 1), 1);
    {
      pc::StderrAside nested;
      ASSERT_EQ(write(2, "c", 1), 1);
      inner = nested.written();
    }
    ASSERT_EQ(write(2, "d", 1), 1);
    outer = aside.written();
  }
  ASSERT_EQ(write(2, "e", 1), 1);
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(readAll(file), "ae");
  std::fclose(file);
  EXPECT_TRUE(quiet);
  EXPECT_TRUE(inner);
  EXPECT_TRUE(outer);
}

}  // namespace

// The tests' entry: every test runs off the user's machine (support/isolated_environment.hpp).

#include <gtest/gtest.h>

#include "support/isolated_environment.hpp"

int main(int argc, char** argv) {
  testsupport::IsolatedEnvironment isolated;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

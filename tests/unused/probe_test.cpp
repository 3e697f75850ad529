/*
 * Calls the probe function once and expects 1 back.
 */
#include "unused/probe.hpp"

#include <gtest/gtest.h>

TEST(UnusedProbe, OnlyThisTestCallsIt) { EXPECT_EQ(pc::onlyTestsCallThis(), 1); }

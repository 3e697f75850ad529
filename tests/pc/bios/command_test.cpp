// The PC's command interpreter knows one program, its resident display.

#include "pc/bios/command.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CommandInterpreter, AnswersTheDisplaysCommandAndNoOther) {
  struct Case {
    const char* command;
    int status;
  } cases[] = {
      {"vegaf.com", 0}, {"VEGAF.COM", 0},    {"Vegaf.Com", 0},   {"./vegaf.com", -1},
      {"vegaf", -1},    {"vegaf.com x", -1}, {"sh -c true", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::interpret(c.command), c.status) << c.command;
  EXPECT_EQ(pc::interpret(nullptr), -1);
}

}  // namespace

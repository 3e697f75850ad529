#include "pc/keyboard/keys.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pc/display/glyphs.hpp"
#include "support/arabic_forms.hpp"
#include "support/utf8_text.hpp"

namespace {

using Keys = std::vector<int>;

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Keys drain(pc::TypeAhead& queue) {
  Keys keys;
  while (!queue.empty()) keys.push_back(queue.pop());
  return keys;
}

// Feeds `input` in the given pieces, then lets a held sequence time out.
Keys decodeInPieces(const std::vector<std::string>& pieces) {
  pc::KeyDecoder decoder;
  pc::TypeAhead queue;
  for (const std::string& piece : pieces) decoder.feed(bytesOf(piece), queue);
  decoder.expire(queue);
  return drain(queue);
}

Keys decode(const std::string& input) { return decodeInPieces({input}); }

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x21 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

struct Case {
  std::string input;
  Keys keys;
};

const Case kKeyForms[] = {
    // Plain bytes.
    {"\r", {0x0D}},
    {"\n", {0x0A}},
    {"\x7f", {0x08}},
    {"\b", {0x08}},
    {"\t", {0x09}},
    {"\x04", {0x04}},
    {"a", {'a'}},
    {"~", {'~'}},
    {" 9", {' ', '9'}},
    {std::string(1, '\0'), {0, 0x03}},
    // xterm and VTE, normal and application cursor mode.
    {"\x1b[A", {0, 0x48}},
    {"\x1b[B", {0, 0x50}},
    {"\x1b[C", {0, 0x4D}},
    {"\x1b[D", {0, 0x4B}},
    {"\x1b[H", {0, 0x47}},
    {"\x1b[F", {0, 0x4F}},
    {"\x1bOA", {0, 0x48}},
    {"\x1bOB", {0, 0x50}},
    {"\x1bOC", {0, 0x4D}},
    {"\x1bOD", {0, 0x4B}},
    {"\x1bOH", {0, 0x47}},
    {"\x1bOF", {0, 0x4F}},
    {"\x1bOP", {0, 0x3B}},
    {"\x1bOQ", {0, 0x3C}},
    {"\x1bOR", {0, 0x3D}},
    {"\x1bOS", {0, 0x3E}},
    // CSI n ~.
    {"\x1b[1~", {0, 0x47}},
    {"\x1b[7~", {0, 0x47}},
    {"\x1b[4~", {0, 0x4F}},
    {"\x1b[8~", {0, 0x4F}},
    {"\x1b[2~", {0, 0x52}},
    {"\x1b[3~", {0, 0x53}},
    {"\x1b[5~", {0, 0x49}},
    {"\x1b[6~", {0, 0x51}},
    {"\x1b[11~", {0, 0x3B}},
    {"\x1b[12~", {0, 0x3C}},
    {"\x1b[13~", {0, 0x3D}},
    {"\x1b[14~", {0, 0x3E}},
    {"\x1b[15~", {0, 0x3F}},
    {"\x1b[17~", {0, 0x40}},
    {"\x1b[18~", {0, 0x41}},
    {"\x1b[19~", {0, 0x42}},
    {"\x1b[20~", {0, 0x43}},
    {"\x1b[21~", {0, 0x44}},
    {"\x1b[23~", {0, 0x85}},
    {"\x1b[24~", {0, 0x86}},
    // The linux console's F1..F5.
    {"\x1b[[A", {0, 0x3B}},
    {"\x1b[[B", {0, 0x3C}},
    {"\x1b[[C", {0, 0x3D}},
    {"\x1b[[D", {0, 0x3E}},
    {"\x1b[[E", {0, 0x3F}},
    // Modified keys are the same key.
    {"\x1b[1;5A", {0, 0x48}},
    {"\x1b[1;2D", {0, 0x4B}},
    {"\x1b[1;3H", {0, 0x47}},
    {"\x1b[1;2P", {0, 0x3B}},
    {"\x1b[1;5S", {0, 0x3E}},
    {"\x1b[5;2~", {0, 0x49}},
    {"\x1b[3;5~", {0, 0x53}},
    {"\x1b[24;6~", {0, 0x86}},
    {"\x1b[1;2R", {0, 0x3D}},  // xterm's Shift+F3, the shape of a cursor report
    // rxvt's modified keys.
    {"\x1b[a", {0, 0x48}},
    {"\x1b[d", {0, 0x4B}},
    {"\x1bOb", {0, 0x50}},
    {"\x1bOc", {0, 0x4D}},
    {"\x1b[7^", {0, 0x47}},
    {"\x1b[8$", {0, 0x4F}},
    {"\x1b[3@", {0, 0x53}},
    {"\x1b[11^", {0, 0x3B}},
    // ESC and what follows it: Escape, or Alt and a key.
    {"\x1b", {0x1B}},
    {"\x1b\x1b", {0x1B, 0x1B}},
    {"\x1b\x1b[A", {0x1B, 0, 0x48}},
    {"\x1bx", {0, 0x2D}},
    {"\x1bO", {0, 0x18}},          // Alt+Shift+O, or a key's sequence cut off
    {"\x1bO\r", {0, 0x18, 0x0D}},  // and then Enter
    {"\x1b[", {}},                 // Alt+[: no key
    // Unknown or broken sequences are swallowed whole; what follows stays.
    {"\x1b[?1;2cq", {'q'}},
    {"\x1b[24;80Rq", {'q'}},  // a cursor report nobody waits for
    {"\x1b[200~x", {'x'}},
    {"\x1b[97;5uy", {'y'}},
    {"\x1b[27;5;13~z", {'z'}},
    {"\x1b[1;2;3A1", {'1'}},
    {"\x1b[9~2", {'2'}},
    {"\x1b[1 q3", {'3'}},
    {"\x1b[ A3", {'3'}},
    {"\x1b[?2026;2$y4", {'4'}},
    {"\x1b[1;5$5", {'5'}},
    {"\x1b[[Z6", {'6'}},
    {"\x1bOZ7", {'7'}},
    {"\x1bOx8", {'8'}},
    {"\x1b[E9", {'9'}},
    {"\x1b[1\rw", {0x0D, 'w'}},
    {"\x1b[1 2A", {'2', 'A'}},
    {"\x1b[[\t", {0x09}},
    {"\x1b[" + std::string(1000, '1') + "~k", {'k'}},
    {"\x1b[" + std::string(1000, ';') + "$5~k", {'5', '~', 'k'}},
    {"\x1b[?" + std::string(40, '1') + "$yk", {'k'}},
    {"\x1b[" + std::string(40, '1') + "$yk", {'k'}},
    // A terminal's answers to the questions of who it is, come late or unasked: no key.
    {"\x1bP>|XTerm(379)\x1b\\q", {'q'}},
    {"\x1bP>|tmux 3.3a\x07q", {'q'}},
    {"\x1b[>41;379;0cq", {'q'}},
    {"\x1b[>0;115;0c\x1b[>1c\x1b[>cq", {'q'}},
    {"\x1bP>|" + std::string(300, 'v') + "\x1b\\q", {'q'}},
    {"\x1bP>|ab\rk", {0x0D, 'k'}},         // cut off by a control, which counts
    {"\x1bP>|ab\x1b[Ak", {0, 0x48, 'k'}},  // or by another sequence
    // Alt+Shift+P, alone or not followed by the answer's "> |".
    {"\x1bP", {0, 0x19}},
    {"\x1bPk", {0, 0x19, 'k'}},
    {"\x1bP>", {0, 0x19, '>'}},
    {"\x1bP>x", {0, 0x19, '>', 'x'}},
    // UTF-8.
    {"\xdb\xb1", {0x81}},      // Persian digit one
    {"\xe2\x95\x90", {0xCD}},  // double horizontal
    // A Persian layout: base letters give their isolated forms.
    {"\xd8\xa7", {0x90}},                // alef
    {"\xd8\xae", {0xA0}},                // khah
    {"\xd8\xa8z", {0x92, 'z'}},          // beh
    {"\xd8\xa2", {0x8D}},                // alef with madda above
    {"\xd8\xa1", {0x8F}},                // hamza
    {"\xd8\xa6", {0x8E}},                // yeh with hamza above: its one byte
    {"\xd9\x87", {0xF9}},                // heh
    {"\xd8\xb7", {0xAF}},                // tah
    {"\xd9\x84\xd8\xa7", {0xF1, 0x90}},  // lam, alef: two keys
    {"\xd9\xbe\xda\x86\xda\x98\xda\xaf", {0x94, 0x9C, 0xA6, 0xEF}},  // peh tcheh jeh gaf
    {"\xda\xa9\xd9\x83", {0xED, 0xED}},  // keheh, and Arabic kaf as keheh
    {"\xdb\x8c\xd9\x8a", {0xFD, 0xFD}},  // Farsi yeh, and Arabic yeh as it
    {"\xd9\x80", {0x8B}},                // tatweel
    {"\xd8\x8c\xd8\x9f", {0x8A, 0x8C}},  // Arabic comma and question mark
    {"\xef\xba\x8d", {0x90}},            // alef's isolated form itself
    // Letters the set holds in no form: no key.
    {"\xd8\xa3\xd8\xa5\xd8\xa4\xd8\xa9\xd9\x89\xd8\xbbz", {'z'}},
    // Digits: Persian, Arabic-Indic, and the decimal separator as a point.
    {"\xdb\xb0\xdb\xb9", {0x80, 0x89}},
    {"\xd9\xa0\xd9\xa1\xd9\xa9", {0x80, 0x81, 0x89}},
    {"\xdb\xb1\xd9\xab\xdb\xb8", {0x81, '.', 0x88}},
    {"\xd9\xacz", {'z'}},          // the thousands separator: no key
    {"\xe2\x99\xaaz", {'z'}},      // the note sign of 0x0D: no Enter
    {"\xf0\x9f\x98\x80z", {'z'}},  // emoji
    {"\xdb"
     "a",
     {'a'}},  // lead without continuation
    {"\xe2\x95"
     "\xdb\xb1",
     {0x81}},                          // broken three-byte, then a character
    {"\xb1z", {'z'}},                  // stray continuation
    {"\xc1\x81z", {'z'}},              // overlong 'A'
    {"\xe0\x9b\xb1z", {'z'}},          // overlong Persian one
    {"\xf0\x80\x9b\xb1z", {'z'}},      // overlong Persian one
    {"\xed\xa0\x80z", {'z'}},          // surrogate
    {"\xf4\x90\x80\x80z", {'z'}},      // past U+10FFFF
    {"\xf8\x88\x80\x80\x80z", {'z'}},  // five-byte form
    {"\xfe\xff"
     "\xdb\xb1",
     {0x81}},
};

TEST(KeyDecoder, EveryFormGivesItsKey) {
  for (const Case& c : kKeyForms) {
    SCOPED_TRACE(printable(c.input));
    EXPECT_EQ(decode(c.input), c.keys);
  }
}

TEST(KeyDecoder, SplitAnywhereDecodesAsWhole) {
  for (const Case& c : kKeyForms) {
    for (std::size_t split = 1; split < c.input.size(); ++split) {
      SCOPED_TRACE(printable(c.input) + " split at " + std::to_string(split));
      EXPECT_EQ(decodeInPieces({c.input.substr(0, split), c.input.substr(split)}), c.keys);
    }
    std::vector<std::string> singles;
    for (char b : c.input) singles.emplace_back(1, b);
    SCOPED_TRACE(printable(c.input) + " byte by byte");
    EXPECT_EQ(decodeInPieces(singles), c.keys);
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  pc::KeyDecoder decoder;
  pc::TypeAhead queue;
  decoder.feed(bytesOf("a\x1b"), queue);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(drain(queue), Keys{'a'});
  decoder.expire(queue);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(drain(queue), Keys{0x1B});
  decoder.expire(queue);
  EXPECT_TRUE(queue.empty());
}

TEST(KeyDecoder, TimeoutDropsOtherPartialSequences) {
  for (const std::string& partial :
       std::vector<std::string>{"\x1b[", "\x1b[1;", "\x1b[[", "\xdb", "\xf0\x9f\x98", "\x1b\xdb",
                                "\x1bP>|XTe", "\x1bP>|" + std::string(500, 'v'), "\x1b[>1;4"}) {
    SCOPED_TRACE(printable(partial));
    pc::KeyDecoder decoder;
    pc::TypeAhead queue;
    decoder.feed(bytesOf(partial), queue);
    EXPECT_TRUE(decoder.pending());
    decoder.expire(queue);
    EXPECT_FALSE(decoder.pending());
    decoder.feed(bytesOf("A"), queue);
    EXPECT_EQ(drain(queue), Keys{'A'});
  }
}

TEST(TypeAhead, KeepsOrderAcrossTheRingEnd) {
  pc::TypeAhead queue;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(queue.push(static_cast<std::uint8_t>(i)));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(queue.pop(), i);
  }
  EXPECT_TRUE(queue.empty());
}

TEST(TypeAhead, FullQueueDropsKeysAndNeverHalfAKey) {
  pc::TypeAhead queue;
  for (std::size_t i = 0; i + 1 < pc::TypeAhead::kCapacity; ++i) ASSERT_TRUE(queue.push('x'));
  EXPECT_FALSE(queue.pushExtended(0x48));  // one place left: not both halves
  EXPECT_TRUE(queue.push('y'));
  EXPECT_FALSE(queue.push('z'));
  queue.pop();
  queue.pop();
  EXPECT_TRUE(queue.pushExtended(0x50));
  Keys keys = drain(queue);
  EXPECT_EQ(keys.size(), pc::TypeAhead::kCapacity);
  EXPECT_EQ(Keys(keys.end() - 3, keys.end()), (Keys{'y', 0, 0x50}));
  EXPECT_TRUE(queue.empty());
}

TEST(KeyDecoder, KeysBeyondAFullQueueAreDropped) {
  pc::KeyDecoder decoder;
  pc::TypeAhead queue;
  decoder.feed(bytesOf(std::string(pc::TypeAhead::kCapacity - 1, 'x') + "\x1b[Ay"), queue);
  Keys keys = drain(queue);
  EXPECT_EQ(keys.size(), pc::TypeAhead::kCapacity);
  EXPECT_EQ(keys.back(), 'y');
}

}  // namespace

namespace {

// A control sequence too long to hold whole, arriving byte by byte, still ends
// where it would and turns no tail of itself into a key.
TEST(KeyDecoder, LongSequenceFedByteByByteGivesNoStrayKeys) {
  const std::string input = "\x1b[" + std::string(15, '1') + "15$" + std::string(13, ' ') + "~k";
  std::vector<std::string> bytes;
  for (char c : input) bytes.emplace_back(1, c);
  EXPECT_EQ(decode(input), (Keys{'k'}));
  EXPECT_EQ(decodeInPieces(bytes), (Keys{'k'}));
}

}  // namespace

namespace {

struct ReportCase {
  std::string input;
  Keys keys;
  std::optional<pc::CursorReport> report;
  bool stillExpecting;
};

const ReportCase kReportForms[] = {
    {"\x1b[1;2R", {}, pc::CursorReport{1, 2}, false},
    {"\x1b[24;80R", {}, pc::CursorReport{24, 80}, false},
    {"a\x1b[3;7Rb", {'a', 'b'}, pc::CursorReport{3, 7}, false},
    {"\x1b[A\x1b[10;1R\r", {0, 0x48, 0x0D}, pc::CursorReport{10, 1}, false},
    {"\x1b[99999;99999R", {}, pc::CursorReport{99999, 99999}, false},
    // One answer to one request: a second one is keys again.
    {"\x1b[1;2R\x1b[1;2R", {0, 0x3D}, pc::CursorReport{1, 2}, false},
    {"\x1b[2;5R\x1b[1;3R", {0, 0x3D}, pc::CursorReport{2, 5}, false},
    // Not a report: decoded as before, and the answer is still awaited.
    {"\x1b[R", {0, 0x3D}, std::nullopt, true},
    {"\x1b[1R", {0, 0x3D}, std::nullopt, true},
    {"\x1b[;2R", {0, 0x3D}, std::nullopt, true},
    {"\x1b[1;R", {}, std::nullopt, true},
    {"\x1b[1;2;3R", {}, std::nullopt, true},
    {"\x1b[?1;2R", {}, std::nullopt, true},
    {"\x1b[1;2 R", {}, std::nullopt, true},
    {"\x1b[123456;1Rx", {'x'}, std::nullopt, true},
    {"\x1b[1;2~", {0, 0x47}, std::nullopt, true},
};

struct ReportRun {
  Keys keys;
  std::optional<pc::CursorReport> report;
  bool stillExpecting;
};

// Whether the decoder would still take a cursor report: one fed now is taken as such.
bool stillExpects(pc::KeyDecoder& decoder) {
  pc::TypeAhead queue;
  decoder.feed(bytesOf("\x1b[7;3R"), queue);
  return decoder.takeCursorReport() == pc::CursorReport{7, 3};
}

ReportRun decodeExpectingReport(const std::vector<std::string>& pieces) {
  pc::KeyDecoder decoder;
  pc::TypeAhead queue;
  decoder.expectCursorReport();
  for (const std::string& piece : pieces) decoder.feed(bytesOf(piece), queue);
  decoder.expire(queue);
  Keys keys = drain(queue);
  std::optional<pc::CursorReport> report = decoder.takeCursorReport();
  return {keys, report, stillExpects(decoder)};
}

void expectRun(const ReportRun& run, const ReportCase& c) {
  EXPECT_EQ(run.keys, c.keys);
  EXPECT_EQ(run.report, c.report);
  EXPECT_EQ(run.stillExpecting, c.stillExpecting);
}

TEST(KeyDecoder, ExpectedCursorReportNeverReachesTheKeys) {
  for (const ReportCase& c : kReportForms) {
    SCOPED_TRACE(printable(c.input));
    expectRun(decodeExpectingReport({c.input}), c);
    for (std::size_t split = 1; split < c.input.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      expectRun(decodeExpectingReport({c.input.substr(0, split), c.input.substr(split)}), c);
    }
    std::vector<std::string> singles;
    for (char b : c.input) singles.emplace_back(1, b);
    SCOPED_TRACE("byte by byte");
    expectRun(decodeExpectingReport(singles), c);
  }
}

// The answers of who the terminal is come before the report; what came is kept, never a key,
// wherever the reads split it and whatever keys were typed between the answers.
struct AnswerCase {
  std::string input;
  Keys keys;
  pc::TerminalAnswers answers;
};

const AnswerCase kAnswerForms[] = {
    {"\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[2;2R", {}, {"XTerm(379)", {{41, 379, 0}}}},
    {"a\x1bP>|kitty(0.26.5)\x1b\\b\x1b[>1;4000;26cc\x1b[2;2Rd",
     {'a', 'b', 'c', 'd'},
     {"kitty(0.26.5)", {{1, 4000, 26}}}},
    {"\x1bP>|tmux 3.3a\x07\x1b[>84;0;0c\x1b[2;2R", {}, {"tmux 3.3a", {{84, 0, 0}}}},
    {"\x1b[>65;7006;1c\x1b[2;2R", {}, {std::nullopt, {{65, 7006, 1}}}},
    {"\x1b[>1c\x1b[2;2R", {}, {std::nullopt, {{1, 0, 0}}}},
    {"\x1b[2;2R", {}, {}},                               // answers neither
    {"\x1b[?62;22c\x1b[2;2R", {}, {}},                   // primary DA for the secondary
    {"\x1bP>|\x1b\\\x1b[2;2R", {}, {"", std::nullopt}},  // an empty text
    // The first of each counts, and only until the report.
    {"\x1b[>1;2;3c\x1b[>4;5;6c\x1b[2;2R\x1bP>|late\x1b\\\x1b[>7;8;9ck",
     {'k'},
     {std::nullopt, {{1, 2, 3}}}},
    // A long text: its start is kept.
    {"\x1bP>|" + std::string(100, 'v') + "\x1b\\\x1b[2;2R", {}, {std::string(64, 'v'), {}}},
    // Numbers that fit no answer: nothing kept, no key.
    {"\x1b[>1234567;1;1c\x1b[>1:2c\x1b[>1;2;3;4c\x1b[2;2R", {}, {}},
};

TEST(KeyDecoder, AnswersBeforeTheReportAreKeptAndNeverKeys) {
  auto run = [](const std::vector<std::string>& pieces, const AnswerCase& c) {
    pc::KeyDecoder decoder;
    pc::TypeAhead queue;
    decoder.expectCursorReport();
    for (const std::string& piece : pieces) decoder.feed(bytesOf(piece), queue);
    decoder.expire(queue);
    EXPECT_EQ(drain(queue), c.keys);
    EXPECT_EQ(decoder.takeCursorReport(), (pc::CursorReport{2, 2}));
    EXPECT_EQ(decoder.answers().version, c.answers.version);
    EXPECT_EQ(decoder.answers().attributes, c.answers.attributes);
  };
  for (const AnswerCase& c : kAnswerForms) {
    SCOPED_TRACE(printable(c.input));
    run({c.input}, c);
    for (std::size_t split = 1; split < c.input.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      run({c.input.substr(0, split), c.input.substr(split)}, c);
    }
    std::vector<std::string> singles;
    for (char b : c.input) singles.emplace_back(1, b);
    SCOPED_TRACE("byte by byte");
    run(singles, c);
  }
}

// The start of an answer waits longer than a key's sequence: while the report is due, any
// sequence may be one; later, only those no key begins with.
TEST(KeyDecoder, TheStartOfAnAnswerIsHeldAsSuch) {
  struct Held {
    const char* bytes;
    bool expecting, answer;
  } cases[] = {
      {"\x1b", true, true},    {"\x1b[2;", true, true},     {"\x1bP", true, true},
      {"\x1b", false, false},  {"\x1b[2;", false, false},   {"\x1bP", false, false},
      {"\x1bP>", false, true}, {"\x1bP>|Kon", false, true}, {"\x1b[>1;1", false, true},
      {"\xdb", true, false},   {"\xdb", false, false},
  };
  for (const Held& c : cases) {
    SCOPED_TRACE(printable(c.bytes) + (c.expecting ? " while the report is due" : ""));
    pc::KeyDecoder decoder;
    pc::TypeAhead queue;
    if (c.expecting) decoder.expectCursorReport();
    decoder.feed(bytesOf(c.bytes), queue);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.holdsAnswer(), c.answer);
  }
}

TEST(KeyDecoder, CursorReportIsTakenOnceAndOnlyWhileExpected) {
  pc::KeyDecoder decoder;
  pc::TypeAhead queue;
  decoder.feed(bytesOf("\x1b[5;9R"), queue);
  EXPECT_EQ(decoder.takeCursorReport(), std::nullopt);

  decoder.expectCursorReport();
  decoder.feed(bytesOf("\x1b[5;9R"), queue);
  EXPECT_EQ(decoder.takeCursorReport(), (pc::CursorReport{5, 9}));
  EXPECT_EQ(decoder.takeCursorReport(), std::nullopt);

  // A report not taken is forgotten when another is asked for.
  decoder.expectCursorReport();
  decoder.feed(bytesOf("\x1b[6;1R"), queue);
  decoder.expectCursorReport();
  EXPECT_EQ(decoder.takeCursorReport(), std::nullopt);

  // Given up on: the late answer decodes as the key it looks like.
  decoder.stopExpectingCursorReport();
  decoder.feed(bytesOf("\x1b[1;2R"), queue);
  EXPECT_EQ(decoder.takeCursorReport(), std::nullopt);
  EXPECT_EQ(drain(queue), (Keys{0, 0x3D}));
}

}  // namespace

namespace {

// The PC's Alt scan codes: the letters by their keyboard rows, then the digit row.
struct AltCase {
  char key;
  int scan;
};
const AltCase kAltKeys[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15},
    {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F},
    {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25},
    {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B},
    {'5', 0x7C}, {'6', 0x7D}, {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81},
};

TEST(KeyDecoder, AltLetterOrDigitGivesItsScanCodeInEitherCase) {
  for (const AltCase& c : kAltKeys) {
    SCOPED_TRACE(std::string("Alt+") + c.key);
    const std::string lower = std::string("\x1b") + c.key;
    EXPECT_EQ(decode(lower), (Keys{0, c.scan}));
    EXPECT_EQ(decodeInPieces({"\x1b", std::string(1, c.key)}), (Keys{0, c.scan}));
    if (c.key >= 'a' && c.key <= 'z') {
      const char upper = static_cast<char>(c.key - 'a' + 'A');
      EXPECT_EQ(decode(std::string("\x1b") + upper), (Keys{0, c.scan}));
    }
  }
}

// Alt with anything else gives no key at all: neither Escape nor the byte.
TEST(KeyDecoder, AltWithAnyOtherByteGivesNothing) {
  std::vector<std::string> others;
  for (int b = 0; b < 0x80; ++b) {
    const bool letterOrDigit =
        (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
    if (letterOrDigit || b == 0x1B || b == '[' || b == 'O') continue;
    others.push_back(std::string("\x1b") + static_cast<char>(b));
  }
  others.push_back("\x1b\xdb\xb1");          // Alt and a Persian digit
  others.push_back("\x1b\xe2\x95\x90");      // Alt and a character of the set
  others.push_back("\x1b\xf0\x9f\x98\x80");  // Alt and one outside it
  for (const std::string& input : others) {
    SCOPED_TRACE(printable(input));
    EXPECT_EQ(decode(input + "k"), (Keys{'k'}));
    EXPECT_EQ(decodeInPieces({"\x1b", input.substr(1), "k"}), (Keys{'k'}));
  }
}

// The byte must follow within the escape time-out; later, it is a key of its own.
TEST(KeyDecoder, AByteAfterTheTimeoutFollowsEscape) {
  pc::KeyDecoder decoder;
  pc::TypeAhead queue;
  decoder.feed(bytesOf("\x1b"), queue);
  decoder.expire(queue);
  decoder.feed(bytesOf("h"), queue);
  EXPECT_EQ(drain(queue), (Keys{0x1B, 'h'}));
}

}  // namespace

namespace {

// Every letter a Persian layout may send gives the byte the Unicode database names as its
// isolated form in the set (or, lacking one, the set's only form of it); one the set holds in
// no form gives none.
TEST(KeyDecoder, APersianLayoutsLettersGiveTheirIsolatedForms) {
  std::vector<char32_t> letters;
  for (char32_t c = U'\u0621'; c <= U'\u064A'; ++c) letters.push_back(c);
  for (char32_t c : {U'\u067E', U'\u0686', U'\u0698', U'\u06AF', U'\u06A9', U'\u06CC'}) {
    letters.push_back(c);
  }
  int withKeys = 0;
  for (char32_t letter : letters) {
    if (letter == U'\u0640') continue;  // tatweel: a glyph of the set, no letter
    char32_t persian = letter == U'\u0643' ? U'\u06A9' : letter == U'\u064A' ? U'\u06CC' : letter;
    int isolated = -1, forms = 0, any = -1;
    for (int b = 0x80; b < 256; ++b) {
      const testsupport::LetterForm form = testsupport::letterForm(pc::glyphOf(b));
      if (!form.letter || form.base != std::u32string(1, persian)) continue;
      ++forms;
      any = b;
      if (!form.joinsLeft && !form.joinsRight) isolated = b;
    }
    const Keys expected = isolated >= 0 ? Keys{isolated} : forms == 1 ? Keys{any} : Keys{};
    std::string utf8;
    testsupport::appendUtf8(letter, utf8);
    SCOPED_TRACE(printable(utf8));
    EXPECT_EQ(decode(utf8), expected);
    if (!expected.empty()) ++withKeys;
  }
  EXPECT_GE(withKeys, 32) << "the set holds the Persian alphabet";
}

}  // namespace

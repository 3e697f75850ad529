#include "pc/keyboard/keys.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pc/display/glyphs.hpp"

namespace pc {

bool TypeAhead::push(std::uint8_t code) {
  if (count_ == kCapacity) return false;
  ring_[(head_ + count_++) % kCapacity] = code;
  return true;
}

bool TypeAhead::pushExtended(std::uint8_t scanCode) {
  if (kCapacity - count_ < 2) return false;
  push(0);
  push(scanCode);
  return true;
}

std::uint8_t TypeAhead::pop() {
  std::uint8_t code = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return code;
}

namespace {

using Bytes = std::span<const std::uint8_t>;

// What the bytes at the front of the input are.
struct Decoded {
  enum class Kind {
    kKey,
    kExtended,
    kNothing,
    kNeedMore,
    kCursorReport,
    kVersion,
    kAttributes
  } kind;
  std::uint8_t code = 0;             // the key, or the scan code of an extended key
  std::size_t length = 0;            // bytes taken
  CursorReport report{};             // kCursorReport only
  Bytes text{};                      // kVersion only
  SecondaryAttributes attributes{};  // kAttributes only
};

Decoded key(std::uint8_t code, std::size_t length) { return {Decoded::Kind::kKey, code, length}; }
Decoded extended(std::uint8_t scan, std::size_t length) {
  return {Decoded::Kind::kExtended, scan, length};
}
Decoded nothing(std::size_t length) { return {Decoded::Kind::kNothing, 0, length}; }
Decoded needMore() { return {Decoded::Kind::kNeedMore}; }
Decoded cursorReport(CursorReport report, std::size_t length) {
  return {Decoded::Kind::kCursorReport, 0, length, report};
}
// Of a version text only its start is kept, however it came.
Decoded version(Bytes text, std::size_t length) {
  return {Decoded::Kind::kVersion,
          0,
          length,
          {},
          text.first(std::min(text.size(), kLongestVersionText))};
}
Decoded attributes(SecondaryAttributes value, std::size_t length) {
  return {Decoded::Kind::kAttributes, 0, length, {}, {}, value};
}

// A key's control sequence, told apart by its final byte or by its number.
struct Entry {
  int id;
  std::uint8_t scan;
};

// CSI or SS3 ending in a letter (xterm, VTE, rxvt; lower case: rxvt's modified arrows).
constexpr Entry kLetterKeys[] = {
    {'A', 0x48}, {'B', 0x50}, {'C', 0x4D}, {'D', 0x4B}, {'H', 0x47}, {'F', 0x4F}, {'P', 0x3B},
    {'Q', 0x3C}, {'R', 0x3D}, {'S', 0x3E}, {'a', 0x48}, {'b', 0x50}, {'c', 0x4D}, {'d', 0x4B},
};
// CSI n ~ (rxvt ends its modified keys in ^, @ or $ instead).
constexpr Entry kNumberKeys[] = {
    {1, 0x47},  {2, 0x52},  {3, 0x53},  {4, 0x4F},  {5, 0x49},  {6, 0x51},  {7, 0x47},
    {8, 0x4F},  {11, 0x3B}, {12, 0x3C}, {13, 0x3D}, {14, 0x3E}, {15, 0x3F}, {17, 0x40},
    {18, 0x41}, {19, 0x42}, {20, 0x43}, {21, 0x44}, {23, 0x85}, {24, 0x86},
};
// The linux console's CSI [ A..E.
constexpr Entry kLinuxKeys[] = {
    {'A', 0x3B}, {'B', 0x3C}, {'C', 0x3D}, {'D', 0x3E}, {'E', 0x3F},
};

std::optional<std::uint8_t> lookUp(std::span<const Entry> table, int id) {
  for (const Entry& entry : table) {
    if (entry.id == id) return entry.scan;
  }
  return std::nullopt;
}

constexpr std::uint8_t kEsc = 0x1B;
bool isParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
bool isPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// Every key's parameters fit "nnn;mmm": longer ones belong to no key.
constexpr std::size_t kLongestKeyParameters = 7;

int readNumber(Bytes p, std::size_t& i) {
  int value = -1;
  for (; i < p.size() && isDigit(p[i]); ++i) value = (value < 0 ? 0 : value * 10) + (p[i] - '0');
  return value;
}

// The key's number of "", "n", "n;m" or ";m" (-1 when none is given); a modifier m
// makes no other key. nullopt for any other parameters.
std::optional<int> keyNumber(Bytes p) {
  if (p.size() > kLongestKeyParameters) return std::nullopt;
  std::size_t i = 0;
  const int number = readNumber(p, i);
  if (i == p.size()) return number;
  if (p[i++] != ';') return std::nullopt;
  if (readNumber(p, i) < 0 || i != p.size()) return std::nullopt;
  return number;
}

// A terminal counts its rows and columns in far fewer digits than this.
constexpr std::size_t kLongestReportNumber = 5;

// One of a report's numbers: digits, at least one and not too many; -1 otherwise.
int reportNumber(Bytes text) {
  if (text.empty() || text.size() > kLongestReportNumber || !std::ranges::all_of(text, isDigit)) {
    return -1;
  }
  std::size_t i = 0;
  return readNumber(text, i);
}

// "Pr;Pc", both given, as a cursor report has them.
std::optional<CursorReport> reportNumbers(Bytes p) {
  const auto semicolon = std::ranges::find(p, std::uint8_t{';'});
  if (semicolon == p.end()) return std::nullopt;
  const int row = reportNumber(Bytes(p.begin(), semicolon));
  const int column = reportNumber(Bytes(semicolon + 1, p.end()));
  if (row < 0 || column < 0) return std::nullopt;
  return CursorReport{row, column};
}

// Secondary DA's numbers, "Pp;Pv;Pc" after its '>': each given one a number of at most
// kLongestReportNumber digits, missing ones 0; nullopt for anything else.
std::optional<SecondaryAttributes> attributeNumbers(Bytes p) {
  int numbers[3] = {0, 0, 0};
  for (int& number : numbers) {
    const auto semicolon = std::ranges::find(p, std::uint8_t{';'});
    Bytes text(p.begin(), semicolon);
    if (!text.empty()) {
      number = reportNumber(text);
      if (number < 0) return std::nullopt;
    }
    if (semicolon == p.end()) return SecondaryAttributes{numbers[0], numbers[1], numbers[2]};
    p = Bytes(semicolon + 1, p.end());
  }
  return std::nullopt;
}

bool isRxvtModifier(std::uint8_t final) { return final == '^' || final == '@' || final == '$'; }

// A complete CSI sequence of `length` bytes without intermediates.
Decoded csiKey(Bytes parameters, std::uint8_t final, std::size_t length, bool reportExpected) {
  if (final == 'R' && reportExpected) {
    if (std::optional<CursorReport> report = reportNumbers(parameters)) {
      return cursorReport(*report, length);
    }
  }
  if (final == 'c' && !parameters.empty() && parameters[0] == '>') {
    std::optional<SecondaryAttributes> value = attributeNumbers(parameters.subspan(1));
    return value ? attributes(*value, length) : nothing(length);
  }
  const std::optional<int> number = keyNumber(parameters);
  if (!number) return nothing(length);
  std::optional<std::uint8_t> scan;
  if (final == '~' || isRxvtModifier(final)) {
    scan = lookUp(kNumberKeys, *number);
  } else if (*number == -1 || *number == 1) {
    scan = lookUp(kLetterKeys, final);
  }
  return scan ? extended(*scan, length) : nothing(length);
}

// Precondition: b starts with ESC [ [.
Decoded decodeLinux(Bytes b) {
  if (b.size() < 4) return needMore();
  if (!isPrintable(b[3])) return nothing(3);
  std::optional<std::uint8_t> scan = lookUp(kLinuxKeys, b[3]);
  return scan ? extended(*scan, 4) : nothing(4);
}

// Precondition: b starts with ESC [. A byte that breaks the sequence off ends it
// and is decoded on its own.
Decoded decodeCsi(Bytes b, bool reportExpected) {
  if (b.size() < 3) return needMore();
  if (b[2] == '[') return decodeLinux(b);
  std::size_t i = 2;
  while (i < b.size() && isParameter(b[i])) ++i;
  Bytes parameters = b.subspan(2, i - 2);
  // rxvt ends a shifted key in '$' right after its number; elsewhere '$' is an intermediate.
  const bool justANumber =
      !parameters.empty() && parameters.size() <= 3 && std::ranges::all_of(parameters, isDigit);
  if (i < b.size() && b[i] == '$' && justANumber) return csiKey(parameters, '$', i + 1, false);
  std::size_t intermediates = i;
  while (i < b.size() && isIntermediate(b[i])) ++i;
  if (i == b.size()) return needMore();
  if (!isFinal(b[i])) return nothing(i);
  if (i != intermediates) return nothing(i + 1);
  return csiKey(parameters, b[i], i + 1, reportExpected);
}

// The PC's Alt+key scan code for a letter (either case) or a digit; nullopt for any
// other byte, which gives no key with Alt.
std::optional<std::uint8_t> altScanCode(std::uint8_t b) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};
  if (b >= '1' && b <= '9') return static_cast<std::uint8_t>(0x78 + (b - '1'));
  if (b == '0') return 0x81;
  const char lower = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  for (std::size_t row = 0; row < std::size(kRows); ++row) {
    const std::size_t at = kRows[row].find(lower);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kRowStarts[row] + at);
  }
  return std::nullopt;
}

// ESC and then `b` that begins no sequence: Alt+b, taking `length` bytes.
Decoded alt(std::uint8_t b, std::size_t length) {
  std::optional<std::uint8_t> scan = altScanCode(b);
  return scan ? extended(*scan, length) : nothing(length);
}

constexpr std::uint8_t kBel = 0x07;

// Precondition: b starts with ESC P. ESC P > | text ST is XTVERSION's answer (ST is ESC \;
// BEL is taken too); ESC P and anything else is Alt+P as before. A control byte inside
// ends the answer unfinished, and is decoded on its own.
Decoded decodeDcs(Bytes b) {
  if (b.size() < 3) return needMore();
  if (b[2] != '>') return alt('P', 2);
  if (b.size() < 4) return needMore();
  if (b[3] != '|') return alt('P', 2);
  for (std::size_t i = 4; i < b.size(); ++i) {
    if (b[i] == kBel) return version(b.subspan(4, i - 4), i + 1);
    if (b[i] == kEsc) {
      if (i + 1 == b.size()) return needMore();
      return b[i + 1] == '\\' ? version(b.subspan(4, i - 4), i + 2) : nothing(i);
    }
    if (b[i] < 0x20) return nothing(i);
  }
  return needMore();
}

// Precondition: b starts with ESC O.
Decoded decodeSs3(Bytes b) {
  if (b.size() < 3) return needMore();
  // A byte that cannot end the sequence: the O was Alt+O, and the byte is on its own.
  if (!isPrintable(b[2])) return alt('O', 2);
  std::optional<std::uint8_t> scan = lookUp(kLetterKeys, b[2]);
  return scan ? extended(*scan, 3) : nothing(3);
}

// The key a character gives, -1 for none. A character gives a key only from the upper half of
// the set: the lower half's glyphs stand for control bytes there, and a pasted note sign must
// not be Enter. What a Persian layout types beyond the set's own glyphs counts too: its base
// letters, the Arabic-Indic digits, and the decimal separator, which the set has no glyph of and
// writes as a point.
int typedByte(char32_t cp) {
  if (cp >= U'\u0660' && cp <= U'\u0669') return 0x80 + static_cast<int>(cp - U'\u0660');
  if (cp == U'\u066B') return '.';
  const int byte = byteOfGlyph(cp);
  return byte >= 0x80 ? byte : byteOfLetter(cp);
}

// One UTF-8 character, the key it gives or none.
Decoded decodeUtf8(Bytes b) {
  const std::uint8_t lead = b[0];
  std::size_t length = 0;
  char32_t cp = 0;
  std::uint8_t low = 0x80;             // the least the next byte may be; the most is always 0xBF
  if (lead < 0xC2) return nothing(1);  // a stray continuation, or an overlong lead
  if (lead < 0xE0) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead < 0xF0) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;  // overlong
  } else if (lead < 0xF5) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;  // overlong
  } else {
    return nothing(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == b.size()) return needMore();
    if (b[i] < low || b[i] > 0xBF) return nothing(i);
    cp = cp << 6 | (b[i] & 0x3F);
    low = 0x80;
  }
  const int byte = typedByte(cp);
  return byte >= 0 ? key(static_cast<std::uint8_t>(byte), length) : nothing(length);
}

// A terminal sends Alt+key as ESC and the key. ESC ESC is Escape pressed twice (or
// Escape and then a sequence), never Alt+Escape.
Decoded decodeEscape(Bytes b, bool reportExpected) {
  if (b.size() < 2) return needMore();
  if (b[1] == '[') return decodeCsi(b, reportExpected);
  if (b[1] == 'O') return decodeSs3(b);
  if (b[1] == 'P') return decodeDcs(b);
  if (b[1] == kEsc) return key(kEsc, 1);
  if (b[1] >= 0x80) {  // Alt and a whole character: no key
    const Decoded character = decodeUtf8(b.subspan(1));
    return character.kind == Decoded::Kind::kNeedMore ? character : nothing(1 + character.length);
  }
  return alt(b[1], 2);
}

// Precondition: !b.empty().
Decoded decode(Bytes b, bool reportExpected) {
  const std::uint8_t c = b[0];
  if (c == kEsc) return decodeEscape(b, reportExpected);
  if (c >= 0x80) return decodeUtf8(b);
  if (c == 0x7F) return key(0x08, 1);       // Backspace
  if (c == 0x00) return extended(0x03, 1);  // Ctrl-@: the PC's Ctrl-2, never a bare 0
  return key(c, 1);
}

void emit(const Decoded& d, TypeAhead& out) {
  if (d.kind == Decoded::Kind::kKey) out.push(d.code);
  if (d.kind == Decoded::Kind::kExtended) out.pushExtended(d.code);
}

// Only a control sequence or a version answer grows without end, and a sequence this long
// is no key.
constexpr std::size_t kLongestHeld = 32;
// ESC P > |, the text kept, and the ESC that may begin its end.
constexpr std::size_t kLongestVersionHeld = 4 + kLongestVersionText + 1;

bool inVersion(const std::vector<std::uint8_t>& held) { return held.size() > 1 && held[1] == 'P'; }

// All that still matters of such a sequence is whether it is in its parameters or its
// intermediates, which decides where it ends. Parameters that fit no key stand in for
// its bytes, so that no tail cut from them (such as "15$", rxvt's shifted F5) can
// become a key in a later feed. Of a version answer the start of its text is kept, and the
// rest dropped until its end.
void forgetLongSequence(std::vector<std::uint8_t>& held) {
  if (inVersion(held)) {
    const bool endBegun = held.back() == kEsc;
    held.resize(kLongestVersionHeld - 1);
    if (endBegun) held.push_back(kEsc);
    return;
  }
  const bool inIntermediates = isIntermediate(held.back());
  held.resize(2);  // ESC [
  held.insert(held.end(), kLongestKeyParameters + 1, ';');
  if (inIntermediates) held.push_back(' ');
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, TypeAhead& out) {
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  Bytes rest(held_);
  while (!rest.empty()) {
    Decoded d = decode(rest, reportExpected_);
    if (d.kind == Decoded::Kind::kNeedMore) break;
    if (d.kind == Decoded::Kind::kCursorReport) {
      report_ = d.report;
      reportExpected_ = false;  // one answer to one request
    }
    // Only the first of each, and only before the report: a later one answered no question.
    if (d.kind == Decoded::Kind::kVersion && reportExpected_ && !answers_.version) {
      answers_.version.emplace(d.text.begin(), d.text.end());
    }
    if (d.kind == Decoded::Kind::kAttributes && reportExpected_ && !answers_.attributes) {
      answers_.attributes = d.attributes;
    }
    emit(d, out);
    rest = rest.subspan(d.length);
  }
  held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(rest.size()));
  if (held_.size() > (inVersion(held_) ? kLongestVersionHeld : kLongestHeld)) {
    forgetLongSequence(held_);
  }
}

bool KeyDecoder::holdsAnswer() const {
  if (held_.empty() || held_[0] != kEsc) return false;
  if (reportExpected_) return true;
  return held_.size() > 2 && (held_[1] == 'P' || held_[1] == '[') && held_[2] == '>';
}

void KeyDecoder::expire(TypeAhead& out) {
  if (held_.size() == 1 && held_[0] == kEsc) out.push(kEsc);
  // ESC O and nothing after it in time: Alt+Shift+O, not the start of a key's sequence.
  if (held_.size() == 2 && held_[0] == kEsc && held_[1] == 'O') emit(alt('O', 2), out);
  // ESC P, or ESC P >, and nothing after it in time: Alt+Shift+P (and >), not an answer.
  if (held_.size() >= 2 && held_.size() <= 3 && held_[0] == kEsc && held_[1] == 'P') {
    emit(alt('P', 2), out);
    if (held_.size() == 3) out.push(held_[2]);
  }
  held_.clear();
}

}  // namespace pc

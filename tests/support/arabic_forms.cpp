/*
 * Works out which Arabic letter a presentation glyph shows and on which sides it joins. The
 * glyph's decomposition type says which joins are drawn, while the joining types of the letters it
 * decomposes to say which are possible. A glyph that fails a check gives a default form, with
 * `letter` false.
 */
#include "support/arabic_forms.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

namespace testsupport {

namespace {

int joiningType(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
}

// The compatibility decomposition of one code point, or the code point itself.
std::u32string decomposed(char32_t glyph) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
  // A decomposition longer than eight units sets an overflow error, so the glyph itself comes
  // back.
  UChar utf16[8];
  int32_t length = unorm2_getRawDecomposition(nfkc, static_cast<UChar32>(glyph), utf16, 8, &status);
  if (U_FAILURE(status) || length <= 0) return std::u32string(1, glyph);
  UChar32 utf32[8];
  int32_t count = 0;
  u_strToUTF32(utf32, 8, &count, utf16, length, &status);
  return std::u32string(utf32, utf32 + count);
}

}  // namespace

LetterForm letterForm(char32_t glyph) {
  LetterForm form;
  // The modifier-letter test keeps out the zero-width joiner, which is join-causing too but a
  // format character.
  if (joiningType(glyph) == U_JT_JOIN_CAUSING && u_charType(glyph) == U_MODIFIER_LETTER) {
    form = {true, std::u32string(1, glyph), true, true, true, true};  // tatweel
    return form;
  }
  int kind = u_getIntPropertyValue(static_cast<UChar32>(glyph), UCHAR_DECOMPOSITION_TYPE);
  if (kind != U_DT_ISOLATED && kind != U_DT_FINAL && kind != U_DT_INITIAL && kind != U_DT_MEDIAL) {
    return form;
  }
  form.base = decomposed(glyph);
  // U+FE70, a vowel mark shown alone, decomposes to a space and the mark, so its first character
  // rejects it.
  if (form.base.empty() || u_getIntPropertyValue(form.base[0], UCHAR_SCRIPT) != USCRIPT_ARABIC ||
      !u_isalpha(form.base[0])) {
    return LetterForm{};
  }
  form.letter = true;
  form.joinsRight = kind == U_DT_FINAL || kind == U_DT_MEDIAL;
  form.joinsLeft = kind == U_DT_INITIAL || kind == U_DT_MEDIAL;
  // For the ligature U+FEFB, lam comes first and can join right; alef comes last and cannot join
  // left.
  int first = joiningType(form.base.front()), last = joiningType(form.base.back());
  form.canJoinRight = first == U_JT_DUAL_JOINING || first == U_JT_RIGHT_JOINING;
  form.canJoinLeft = last == U_JT_DUAL_JOINING;
  return form;
}

}  // namespace testsupport

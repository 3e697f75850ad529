// VARMOTIS: tells a user whether his or her body weight is healthy.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "flow/cycle_texts.hpp"
#include "flow/evaluate.hpp"
#include "flow/intro.hpp"
#include "screen/command_line.hpp"
#include "screen/console.hpp"
#include "screen/cues.hpp"
#include "screen/framed_box.hpp"

namespace varmotis {

namespace {

// Asks for one value in a prompt box on columns x1..x2 until one lies in range;
// the box and the prompt are drawn again after each refusal. False once standard
// input has ended.
bool enter(const char* prompt, char* shape, unsigned char x1, unsigned char x2,
           bool (*inRange)(float), float* value) {
  for (;;) {
    DrawBox(x1, 11, x2, 13, 0, 7, shape, 1);
    gotoxy(x2 - std::strlen(prompt), 12);
    textcolor(1);
    textbackground(7);
    cprintf("%s", prompt);
    gotoxy(x2 - std::strlen(prompt) - 5, 12);
    textcolor(4);
    textbackground(7);
    int got = scanf("%f", value);
    if (got == EOF) return false;
    if (got == 0) {
      int c;
      do {
        c = varmotis::fgetc(stdin);  // qualified: FILE would bring in ::fgetc
      } while (c != '\n' && c != EOF);
    } else if (inRange(*value)) {
      return true;
    }
    beep();
  }
}

void drawBanner(char* shape) {
  textbackground(6);
  clrscr();
  DrawBox(5, 3, 74, 5, 15, 1, shape, 1);
  textbackground(1);
  textcolor(15);
  gotoxy(6, 4);
  cprintf("%s", kBanner);
}

}  // namespace

int main() {
  static char slideShape[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static char heightShape[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static char weightBannerShape[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static char weightShape[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static char resultBannerShape[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static char upperShape[9] = {'\xC9', '\xCD', '\xBB', '\xBA', ' ', '\xBA', '\xC7', '\xC4', '\xB6'};
  static char lowerShape[9] = {'\xC7', '\xC4', '\xB6', '\xBA', ' ', '\xBA', '\xC8', '\xCD', '\xBC'};

  const char* inplength;
  const char* inpweight;
  std::FILE* farsisaz;
  unsigned char x1, x2, index, maxl;
  float l, w;
  std::int16_t yourindex, ni;
  char yourmsg1[200], yourmsg2[200], yourmsg3[200];
  int resp;
  char gbuf[568], fbuf[568];

  inplength = kHeightPrompt;
  inpweight = kWeightPrompt;

  farsisaz = fopen("vegaf.com", "r");
  if (farsisaz == nullptr) {
    std::printf("VEGAF.COM not found !\n");
    std::printf("copy VEGAF.COM to current directory , then try again.\n");
    return 1;
  }
  std::fclose(farsisaz);
  system("vegaf.com");
  intro();

  do {
    textbackground(6);
    clrscr();
    gettext(5, 10, 75, 13, gbuf);
    DrawBox(5, 10, 74, 12, 15, 1, slideShape, 1);
    textbackground(1);
    textcolor(15);
    gotoxy(6, 11);
    cprintf("%s", kBanner);
    gettext(5, 10, 75, 13, fbuf);
    for (index = 1; index <= 7; index++) {
      puttext(5, 11 - index, 75, 14 - index, gbuf);
      puttext(5, 10 - index, 75, 13 - index, fbuf);
      delay(200);
    }
    beep();

    x1 = (78 - std::strlen(inplength)) / 2;
    x2 = x1 + std::strlen(inplength) + 10;
    if (!enter(inplength, heightShape, x1, x2, inHeightRange, &l)) break;

    x1 = (78 - std::strlen(inpweight)) / 2;
    x2 = x1 + std::strlen(inpweight) + 10;
    drawBanner(weightBannerShape);
    beep();
    if (!enter(inpweight, weightShape, x1, x2, inWeightRange, &w)) break;

    evaluate(l, w, yourindex, ni, yourmsg1, yourmsg2, yourmsg3);
    music();

    drawBanner(resultBannerShape);
    maxl = std::strlen(yourmsg1) > std::strlen(yourmsg2) ? std::strlen(yourmsg1)
                                                         : std::strlen(yourmsg2);
    x1 = (78 - maxl) / 2 - 1;
    x2 = x1 + maxl + 6;
    DrawBox(x1, 9, x2, 13, 0, 7, upperShape, 1);
    DrawBox(x1, 13, x2, 15, 0, 7, lowerShape, 1);
    gotoxy(x1 + 3, 10);
    textcolor(4);
    textbackground(7);
    cprintf("%s\n", yourmsg1);
    gotoxy(x1 + 3, 11);
    textcolor(0);
    textbackground(7);
    cprintf("%s", yourmsg2);
    gotoxy(x1 + 3, 12);
    textcolor(1);
    textbackground(7);
    cprintf("%s", yourmsg3);
    gotoxy(x1 + (maxl - 10) / 2, 14);
    textcolor(0);
    cprintf("%s", kLabel1);
    textcolor(4);
    cprintf("%s", kLabel2);
    textcolor(0);
    cprintf("%s", kLabel3);
    textcolor(4);
    cprintf("%s", kLabel4);

    // Only lower-case h and o act, and the labels' red letters ا and خ, which a Persian
    // layout types on those keys; once no key can come any more, leave as on o.
    do {
      resp = getch();
    } while (resp != 'h' && resp != kContinueLetter && resp != 'o' && resp != kExitLetter &&
             resp != EOF);
  } while (resp == 'h' || resp == kContinueLetter);

  textbackground(0);
  textcolor(7);
  clrscr();
  return 0;
}

}  // namespace varmotis

int main(int argc, char** argv) { return varmotis::runCommandLine(argc, argv, varmotis::main); }

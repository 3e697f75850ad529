#pragma once
// The console services the program takes from its PC: text screen, keyboard,
// timing, speaker, standard input and the command interpreter. The text services
// work on the machine's video memory here (attributes, cursor, rectangles, printf);
// the rest call onto the machine. The BIOS call is in screen/interrupts.hpp.

#include <cstdio>

namespace varmotis {

void textcolor(int color);       // foreground, bits 0-3; clears bit 7
void textbackground(int color);  // bits 4-6
void clrscr();
void gotoxy(int x, int y);  // a position off the screen is ignored
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int gettext(int left, int top, int right, int bottom, void* buffer);
int puttext(int left, int top, int right, int bottom, const void* buffer);
int getch();  // a key, without echo; -1 once no key can come any more

void delay(unsigned milliseconds);
void sleep(unsigned seconds);
void sound(unsigned hz);
void nosound();

// Reading only ("r"): a regular file, never a directory, FIFO, device or socket;
// nullptr for those, as for a missing file, and the check never blocks.
std::FILE* fopen(const char* path, const char* mode);
int scanf(const char* format, float* value);  // "%f" only
int fgetc(std::FILE* stream);                 // standard input only
int system(const char* command);

}  // namespace varmotis

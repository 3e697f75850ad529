#pragma once
// The words of the program's command line: what --help and --version print.

namespace varmotis {

inline constexpr const char* kUsage =
    "Usage: varmotis [--help | --version]\n"
    "\n"
    "VARMOTIS tells, in Persian, whether a body weight is healthy: it asks for a\n"
    "height in metres (1.80) and a weight in kilograms (70), each ended by Enter,\n"
    "and shows the verdict of the body-mass index in an 80x25 colour text screen.\n"
    "\n"
    "Keys: any key leaves the title screen; Backspace erases; at the result, h\n"
    "starts another round and o leaves. Ctrl-D on an empty line at a prompt\n"
    "leaves too, Ctrl-C quits at any screen, Ctrl-Z suspends.\n"
    "\n"
    "It starts only where its display driver, vegaf.com, is in the current\n"
    "directory (the installed varmotis command runs it from its own directory).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "More in the manual page: man varmotis\n";

// "varmotis 1.4": the name, then the version the build names.
inline constexpr const char* kVersionLine = "varmotis " VARMOTIS_VERSION "\n";

}  // namespace varmotis

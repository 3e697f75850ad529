// Linked into every program of a sanitized build: the leak check reads the suppressions in
// the repository however the program was started (the terminal tests start the program with
// a clean environment). LSAN_OPTIONS, when set, comes on top. A suppression used is not
// listed at exit: the terminal tests hold the program's standard error to be empty.

extern "C" const char* __lsan_default_options() {
  return "suppressions=" VARMOTIS_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

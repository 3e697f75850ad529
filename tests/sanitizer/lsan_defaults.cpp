// Linked into every program of a sanitized build: the leak check reads the suppressions in
// the repository however the program was started (the terminal tests start the program with
// a clean environment). LSAN_OPTIONS, when set, comes on top.

extern "C" const char* __lsan_default_options() {
  return "suppressions=" VARMOTIS_LSAN_SUPPRESSIONS;
}

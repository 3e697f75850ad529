#include "pc/sound/pulse_library.hpp"

#include <dlfcn.h>

#include <type_traits>

namespace pc {

bool PulseLibrary::load() {
  if (loaded_) return true;
  // Never closed: see the header.
  void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool found = true;
  auto lookUp = [&](auto& pointer, const char* name) {
    // In the version the library's own users are linked against: a library without it (an
    // unversioned one of that name) is one the dynamic loader rejects for them.
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(
        dlvsym(library, name, "PULSE_0"));
    found = found && pointer != nullptr;
  };
#define VARMOTIS_PULSE_LOOK_UP(call) lookUp(call, "pa_" #call);
  VARMOTIS_PULSE_CALLS(VARMOTIS_PULSE_LOOK_UP)
#undef VARMOTIS_PULSE_LOOK_UP
  loaded_ = found;
  return found;
}

}  // namespace pc

#include "pc/sound/alsa_modules.hpp"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstring>
#include <string>

namespace pc {

namespace {

constexpr const char* kModulePrefix = "/libasound_module_";

// dl_iterate_phdr holds the loader's lock: names are gathered first, pinned afterwards.
struct Modules {
  std::array<std::string, 32> paths;
  std::size_t count = 0;
};

int collect(dl_phdr_info* info, std::size_t, void* data) {
  auto& modules = *static_cast<Modules*>(data);
  if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, kModulePrefix) != nullptr &&
      modules.count < modules.paths.size()) {
    modules.paths[modules.count++] = info->dlpi_name;
  }
  return 0;
}

}  // namespace

void keepAlsaModulesLoaded() noexcept {
  try {
    Modules modules;
    dl_iterate_phdr(&collect, &modules);
    for (std::size_t i = 0; i < modules.count; ++i) {
      // A reference never dropped, and RTLD_NODELETE for good measure: the module stays.
      dlopen(modules.paths[i].c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
  } catch (...) {
    // Out of memory for a path: the modules are merely unloaded as usual.
  }
}

}  // namespace pc

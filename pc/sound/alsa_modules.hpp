#pragma once
// ALSA loads its plugins (and through them the sound servers' client libraries) with dlopen,
// and unloads them when its configuration is freed. Some of those libraries allocate in their
// constructors and keep the pointers in their own data: unloaded, that memory looks leaked,
// and no report can name where it came from. Keeping the modules loaded for the life of the
// process keeps that memory reachable, and a later open of the device loads nothing again.

namespace pc {

// Pins every ALSA plugin module loaded at this moment, with all it depends on, until exit.
// Call it while a device is open (or before the configuration is freed).
void keepAlsaModulesLoaded() noexcept;

}  // namespace pc

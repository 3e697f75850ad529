#pragma once
// libpulse, loaded the first time a pulse server is to be played to: a program that never
// plays to one (a card, PipeWire's own ALSA plugin, no sound at all) maps none of it and of
// the two dozen libraries it brings. Once loaded it stays loaded, as ALSA's plugins do
// (alsa_modules.hpp): what it allocates for itself stays reachable, and loading it again
// costs nothing.

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

namespace pc {

// What the speaker calls, each by its libpulse name without the "pa_".
// clang-format off
#define VARMOTIS_PULSE_CALLS(X) \
  X(mainloop_new) \
  X(mainloop_free) \
  X(mainloop_get_api) \
  X(mainloop_iterate) \
  X(mainloop_prepare) \
  X(mainloop_poll) \
  X(mainloop_dispatch) \
  X(context_new) \
  X(context_connect) \
  X(context_get_state) \
  X(context_disconnect) \
  X(context_unref) \
  X(stream_new) \
  X(stream_connect_playback) \
  X(stream_get_state) \
  X(stream_disconnect) \
  X(stream_unref) \
  X(stream_write) \
  X(stream_cork) \
  X(stream_flush) \
  X(stream_writable_size) \
  X(stream_update_timing_info) \
  X(stream_get_timing_info) \
  X(operation_unref) \
  X(operation_cancel) \
  X(operation_get_state)
// clang-format on

struct PulseLibrary {
#define VARMOTIS_PULSE_POINTER(call) decltype(&::pa_##call) call = nullptr;
  VARMOTIS_PULSE_CALLS(VARMOTIS_PULSE_POINTER)
#undef VARMOTIS_PULSE_POINTER

  // Loads it, once; false when it is not installed or lacks a call.
  bool load();

 private:
  bool loaded_ = false;
};

}  // namespace pc

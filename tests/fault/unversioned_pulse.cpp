// A libpulse.so.0 of nothing but names: what the pulse plugins of ALSA call, without the
// library's symbol versions. The dynamic loader rejects it for those plugins, which are linked
// against the versioned library, and ends the process with an assertion when one of them binds
// to it: for the test that ALSA's set-up cannot end the program with the terminal taken. Nothing
// here is ever called.

#define VARMOTIS_NAME(name) \
  extern "C" void* name() { return nullptr; }

VARMOTIS_NAME(pa_channel_map_init_auto)
VARMOTIS_NAME(pa_context_connect)
VARMOTIS_NAME(pa_context_disconnect)
VARMOTIS_NAME(pa_context_errno)
VARMOTIS_NAME(pa_context_get_state)
VARMOTIS_NAME(pa_context_new)
VARMOTIS_NAME(pa_context_set_state_callback)
VARMOTIS_NAME(pa_context_unref)
VARMOTIS_NAME(pa_get_binary_name)
VARMOTIS_NAME(pa_mainloop_new)
VARMOTIS_NAME(pa_operation_get_state)
VARMOTIS_NAME(pa_operation_unref)
VARMOTIS_NAME(pa_path_get_filename)
VARMOTIS_NAME(pa_stream_connect_playback)
VARMOTIS_NAME(pa_stream_new)
VARMOTIS_NAME(pa_stream_write)
VARMOTIS_NAME(pa_strerror)
VARMOTIS_NAME(pa_threaded_mainloop_new)
VARMOTIS_NAME(pa_usec_to_bytes)

namespace varmotis {}

// placeholder until the console services land
namespace varmotis {}

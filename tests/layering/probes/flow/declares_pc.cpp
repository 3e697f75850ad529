// A program file that declares a PC function itself instead of including its header: nothing
// the compiler reads is the PC's, and it builds and links, but its object needs a symbol of
// the PC, which the fence must refuse.
namespace pc {
bool descriptorsToSpare(int);
}

bool probe() { return pc::descriptorsToSpare(3); }

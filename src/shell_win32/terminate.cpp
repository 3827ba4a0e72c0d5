// What ends the program when an error escapes everything (nothing should:
// the entry and every window procedure catch all). The C++ runtime's own
// handler writes the error's type, demangled, to a console a Windows
// program does not have; linking it brings the whole demangler (46 KB, a
// fifth of the program). This one takes its place and ends the program.
#include <cstdlib>

namespace __gnu_cxx {
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's name, replaced on purpose
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// Linked into the Windows test build, whose calls of malloc, calloc and
// realloc the linker routes here (-Wl,--wrap): the program's own
// allocations (C++ new included: libstdc++ is linked in) are refused on
// purpose, each in turn, as the X11 build's preloaded allocator does.
//   STRELKA_REFUSE_AT=N       the Nth allocation is refused (1 is the first)
//   STRELKA_REFUSE_MODE=for-good   and every later one, until the file
//                             STRELKA_REFUSE_BACK exists (memory is back)
//   STRELKA_REFUSE_COUNT=FILE the number of allocations, written at exit
// Counting starts with the program's own start-up (its static objects):
// MinGW's start-up code before it copies the command line unchecked, which
// no program can mend.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* old, std::size_t size);
}

namespace {

bool armed = false, forGood = false, back = false;
long refuseAt = 0, counted = 0;
char backFile[MAX_PATH] = "", countFile[MAX_PATH] = "";

void Copy(char (&to)[MAX_PATH], const char* variable) {
  const DWORD length = GetEnvironmentVariableA(variable, to, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) to[0] = '\0';
}

struct Arm {
  Arm() {
    char number[32] = "";
    if (GetEnvironmentVariableA("STRELKA_REFUSE_AT", number, sizeof number) > 0) refuseAt = std::atol(number);
    char mode[32] = "";
    forGood = GetEnvironmentVariableA("STRELKA_REFUSE_MODE", mode, sizeof mode) > 0 &&
              std::strcmp(mode, "for-good") == 0;
    Copy(backFile, "STRELKA_REFUSE_BACK");
    Copy(countFile, "STRELKA_REFUSE_COUNT");
    armed = true;
  }
  Arm(const Arm&) = delete;
  Arm& operator=(const Arm&) = delete;
  ~Arm() {
    armed = false;
    if (countFile[0] == '\0') return;
    const HANDLE file = CreateFileA(countFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld\n", counted);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
  }
} arm;

bool Refuses() {
  if (!armed) return false;
  const long number = ++counted;
  if (refuseAt <= 0 || back || number < refuseAt || (number > refuseAt && !forGood)) return false;
  if (backFile[0] != '\0' && GetFileAttributesA(backFile) != INVALID_FILE_ATTRIBUTES) {
    back = true;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {
void* __wrap_malloc(std::size_t size) { return Refuses() ? nullptr : __real_malloc(size); }
void* __wrap_calloc(std::size_t count, std::size_t size) { return Refuses() ? nullptr : __real_calloc(count, size); }
void* __wrap_realloc(void* old, std::size_t size) { return Refuses() ? nullptr : __real_realloc(old, size); }
}

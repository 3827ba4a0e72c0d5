// Linked into a Windows test build: as its static objects are made, every
// imported call of USER32, GDI32 and KERNEL32 that Windows documents a
// failure for goes through a counting wrapper (its entry in the import
// address table pointed at it), and one of them fails on purpose as Windows
// makes it fail: its documented failure value, with SetLastError (not
// enough memory, as days of uptime and another program's leaks bring it).
//   STRELKA_REFUSE_CALL=NAME      the function (CreateWindowExW, ...)
//   STRELKA_REFUSE_CALL_AT=N      its Nth call (1 is the first)
//   STRELKA_REFUSE_CALL_MODE=for-good  and every later one
//   STRELKA_REFUSE_CALLS=FILE     each function's calls, "NAME COUNT" a
//                                 line, written at exit
// Calls made before (the runtime's own start-up) are out of its reach.
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// What one wrapper stands in for.
struct TEntry {
  const char* Dll;
  const char* Name;
  void* Wrapper;
  void** Real;
  std::intptr_t Failure;  // the return value that says so
};

char refusedName[64] = "";
long refuseAt = 0;
bool forGood = false, armed = false;
char callsFile[MAX_PATH] = "";
constexpr std::size_t kMost = 96;
std::array<long, kMost> calls{};
std::array<const char*, kMost> names{};
std::array<bool, kMost> refusedHere{};  // this function is the one refused

bool Refuses(std::size_t id) {
  if (!armed) return false;
  const long n = ++calls[id];
  return refusedHere[id] && (n == refuseAt || (forGood && n > refuseAt));
}

template <class R>
R As(std::intptr_t value) {
  if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<R>(value);
  } else {
    return static_cast<R>(value);
  }
}

template <std::size_t Id, class Function>
struct TWrap;
template <std::size_t Id, class R, class... A>
struct TWrap<Id, R(WINAPI*)(A...)> {
  static inline R(WINAPI* real)(A...) = nullptr;
  static inline std::intptr_t failure = 0;
  static R WINAPI Call(A... arguments) {
    if (Refuses(Id)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      if constexpr (!std::is_void_v<R>) return As<R>(failure);
      else return;
    }
    return real(arguments...);
  }
};

template <std::size_t Id, class Function>
TEntry Entry(Function, const char* dll, const char* name, std::intptr_t failure) {
  using Wrap = TWrap<Id, Function>;
  Wrap::failure = failure;
  return {dll, name, reinterpret_cast<void*>(&Wrap::Call), reinterpret_cast<void**>(&Wrap::real), failure};
}

// Every imported function of the program that can fail, with the value
// that says it did (ShowWindow has none: it just does nothing). Made on
// first use: before any other static object of the program.
const auto& Entries() {
  static const std::array entries{
    Entry<0>(&CreateWindowExW, "USER32.dll", "CreateWindowExW", 0),
    Entry<1>(&DestroyWindow, "USER32.dll", "DestroyWindow", FALSE),
    Entry<2>(&GetDC, "USER32.dll", "GetDC", 0),
    Entry<3>(&GetMessageW, "USER32.dll", "GetMessageW", -1),
    Entry<4>(&PeekMessageW, "USER32.dll", "PeekMessageW", FALSE),
    Entry<5>(&GetSystemMetrics, "USER32.dll", "GetSystemMetrics", 0),
    Entry<6>(&InvalidateRect, "USER32.dll", "InvalidateRect", FALSE),
    Entry<7>(&LoadCursorW, "USER32.dll", "LoadCursorW", 0),
    Entry<8>(&LoadIconW, "USER32.dll", "LoadIconW", 0),
    Entry<9>(&LoadImageW, "USER32.dll", "LoadImageW", 0),
    Entry<10>(&MessageBoxW, "USER32.dll", "MessageBoxW", 0),
    Entry<11>(&MsgWaitForMultipleObjects, "USER32.dll", "MsgWaitForMultipleObjects", static_cast<std::intptr_t>(WAIT_FAILED)),
    Entry<12>(&PostMessageW, "USER32.dll", "PostMessageW", FALSE),
    Entry<13>(&RegisterClassExW, "USER32.dll", "RegisterClassExW", 0),
    Entry<14>(&ReleaseDC, "USER32.dll", "ReleaseDC", 0),
    Entry<15>(&SetActiveWindow, "USER32.dll", "SetActiveWindow", 0),
    Entry<16>(&SetForegroundWindow, "USER32.dll", "SetForegroundWindow", FALSE),
    Entry<17>(&SetTimer, "USER32.dll", "SetTimer", 0),
    Entry<18>(&SetWindowPos, "USER32.dll", "SetWindowPos", FALSE),
    Entry<19>(&SetWindowTextW, "USER32.dll", "SetWindowTextW", FALSE),
    Entry<20>(&ShowOwnedPopups, "USER32.dll", "ShowOwnedPopups", FALSE),
    Entry<21>(&ShowWindow, "USER32.dll", "ShowWindow", FALSE),
    Entry<22>(&SendMessageW, "USER32.dll", "SendMessageW", 0),
    Entry<23>(&Ellipse, "GDI32.dll", "Ellipse", FALSE),
    Entry<24>(&GetStockObject, "GDI32.dll", "GetStockObject", 0),
    Entry<25>(&SelectObject, "GDI32.dll", "SelectObject", 0),
    Entry<26>(&SetDCBrushColor, "GDI32.dll", "SetDCBrushColor", static_cast<std::intptr_t>(CLR_INVALID)),
    Entry<27>(&SetDCPenColor, "GDI32.dll", "SetDCPenColor", static_cast<std::intptr_t>(CLR_INVALID)),
    Entry<28>(&CloseHandle, "KERNEL32.dll", "CloseHandle", FALSE),
    Entry<29>(&CreateSemaphoreW, "KERNEL32.dll", "CreateSemaphoreW", 0),
    Entry<30>(&FormatMessageW, "KERNEL32.dll", "FormatMessageW", 0),
    Entry<31>(&GetModuleFileNameW, "KERNEL32.dll", "GetModuleFileNameW", 0),
    Entry<32>(&GetModuleHandleA, "KERNEL32.dll", "GetModuleHandleA", 0),
    Entry<33>(&GetModuleHandleW, "KERNEL32.dll", "GetModuleHandleW", 0),
    Entry<34>(&GetProcAddress, "KERNEL32.dll", "GetProcAddress", 0),
    Entry<35>(&LoadLibraryA, "KERNEL32.dll", "LoadLibraryA", 0),
    Entry<36>(&LoadLibraryW, "KERNEL32.dll", "LoadLibraryW", 0),
    Entry<37>(&FreeLibrary, "KERNEL32.dll", "FreeLibrary", FALSE),
    Entry<38>(&MultiByteToWideChar, "KERNEL32.dll", "MultiByteToWideChar", 0),
    Entry<39>(&WideCharToMultiByte, "KERNEL32.dll", "WideCharToMultiByte", 0),
    Entry<40>(&ReleaseSemaphore, "KERNEL32.dll", "ReleaseSemaphore", FALSE),
    Entry<41>(&TlsAlloc, "KERNEL32.dll", "TlsAlloc", static_cast<std::intptr_t>(TLS_OUT_OF_INDEXES)),
    Entry<42>(&TlsFree, "KERNEL32.dll", "TlsFree", FALSE),
    Entry<43>(&TlsGetValue, "KERNEL32.dll", "TlsGetValue", 0),
    Entry<44>(&TlsSetValue, "KERNEL32.dll", "TlsSetValue", FALSE),
    Entry<45>(&VirtualQuery, "KERNEL32.dll", "VirtualQuery", 0),
    Entry<46>(&WaitForSingleObject, "KERNEL32.dll", "WaitForSingleObject", static_cast<std::intptr_t>(WAIT_FAILED)),
    Entry<47>(&VirtualProtect, "KERNEL32.dll", "VirtualProtect", FALSE),
  };
  static_assert(entries.size() <= kMost);
  return entries;
}

void Text(char* to, std::size_t size, const char* variable) {
  const DWORD length = GetEnvironmentVariableA(variable, to, static_cast<DWORD>(size));
  if (length == 0 || length >= size) to[0] = '\0';
}

// The slots of this program's import address table, each with its entry:
// patched once all are found, VirtualProtect's own last (the patching uses
// it).
void Patch() {
  const auto& kEntries = Entries();
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::array<void**, kMost> slots{};
  for (const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    const char* dll = reinterpret_cast<const char*>(base + import->Name);
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      for (std::size_t id = 0; id < kEntries.size(); ++id) {
        if (_stricmp(dll, kEntries[id].Dll) == 0 && std::strcmp(name, kEntries[id].Name) == 0) {
          slots[id] = reinterpret_cast<void**>(&addresses->u1.Function);
        }
      }
    }
  }
  for (std::size_t pass = 0; pass < 2; ++pass) {
    for (std::size_t id = 0; id < kEntries.size(); ++id) {
      const bool last = std::strcmp(kEntries[id].Name, "VirtualProtect") == 0;
      if (slots[id] == nullptr || last != (pass == 1)) continue;
      DWORD was = 0;
      VirtualProtect(slots[id], sizeof(void*), PAGE_READWRITE, &was);
      *kEntries[id].Real = *slots[id];
      *slots[id] = kEntries[id].Wrapper;
      VirtualProtect(slots[id], sizeof(void*), was, &was);
    }
  }
}

struct TArm {
  TArm() {
    const auto& kEntries = Entries();
    Text(refusedName, sizeof refusedName, "STRELKA_REFUSE_CALL");
    char number[32] = "", mode[32] = "";
    Text(number, sizeof number, "STRELKA_REFUSE_CALL_AT");
    Text(mode, sizeof mode, "STRELKA_REFUSE_CALL_MODE");
    Text(callsFile, sizeof callsFile, "STRELKA_REFUSE_CALLS");
    refuseAt = std::atol(number);
    forGood = std::strcmp(mode, "for-good") == 0;
    for (std::size_t id = 0; id < kEntries.size(); ++id) {
      names[id] = kEntries[id].Name;
      refusedHere[id] = std::strcmp(refusedName, kEntries[id].Name) == 0;
    }
    Patch();
    armed = true;
  }
  TArm(const TArm&) = delete;
  TArm& operator=(const TArm&) = delete;
  ~TArm() {
    armed = false;
    const auto& kEntries = Entries();
    if (callsFile[0] == '\0') return;
    if (std::FILE* file = std::fopen(callsFile, "w")) {
      for (std::size_t id = 0; id < kEntries.size(); ++id) std::fprintf(file, "%s %ld\n", names[id], calls[id]);
      std::fclose(file);
    }
  }
};
// Made before the program's own static objects (the exceptions' warm-up
// among them): the first thing it does is counted too.
__attribute__((init_priority(101))) TArm arm;

}  // namespace

// Stands in for the error box in a test build: writes
// "box open CAPTION|MESSAGE MS" and "box closed MS" to standard error and
// stays "open" for STRELKA_TEST_BOX_MS milliseconds (default 500).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell_x11/error_box.h"

namespace {
double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void ShowErrorBox(const TBoxOwner*, std::string_view caption, std::string_view message) {
  std::fprintf(stderr, "box open %.*s|%.*s %.1f\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(message.size()), message.data(), Now());
  const char* hold = std::getenv("STRELKA_TEST_BOX_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(hold != nullptr ? std::atoi(hold) : 500));
  std::fprintf(stderr, "box closed %.1f\n", Now());
}

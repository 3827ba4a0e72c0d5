#include "toolkit/error_message.h"

#include <new>
#include <stdexcept>

const char* ErrorMessage(const std::exception_ptr& error) {
  // None where the runtime lost what it was throwing (its thread-local
  // state refused by the system): nothing to rethrow, nothing known.
  if (!error) return "Unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const std::exception& other) {
    return other.what();
  } catch (...) {
    return "Unknown error";
  }
}

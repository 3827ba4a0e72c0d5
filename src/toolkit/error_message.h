#pragma once

#include <exception>

// The text the standard error box shows for an error caught from a handler:
// the error's own (it lives as long as `error`) or a fixed one, also for no
// error at all. It allocates nothing: it may report that memory ran out.
const char* ErrorMessage(const std::exception_ptr& error);

// The platform's word for memory that ran out.
inline constexpr const char* kOutOfMemory = "Out of memory";

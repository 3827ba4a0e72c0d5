#pragma once

#include <exception>
#include <string>

// The text the standard error box shows for an error caught from a handler.
std::string ErrorMessage(const std::exception_ptr& error);

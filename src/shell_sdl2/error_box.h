#pragma once

#include <string>

struct SDL_Window;

// The standard error box: the error icon where the system draws one, the
// message, one OK button; modal to `parent` (may be null). Blocks until it
// is dismissed. The message also goes to standard error, so that it is seen
// where no box can be shown; with no display no box is tried.
void ShowErrorBox(SDL_Window* parent, const std::string& caption, const std::string& message);

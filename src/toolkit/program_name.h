#pragma once

#include <string>
#include <string_view>

// The application's title, from the program file's path as the system gives
// it: the file's name without its directory (after the last '/' or '\') and
// without its last extension, unless the name is all extension (".hidden").
// Linux names a removed program's file "NAME (deleted)": that is NAME.
std::string ProgramTitle(std::string_view path);

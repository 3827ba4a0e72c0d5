/*
 * Narrows a view of the path in place and copies only what is left.
 */
#include "toolkit/program_name.h"

std::string ProgramTitle(std::string_view path) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // Searched once the directory is gone, so "/opt/app.d/run" gives "run".
  const std::size_t dot = path.find_last_of('.');
  if (dot != std::string_view::npos && dot != 0) path = path.substr(0, dot);
  return std::string(path);
}

/*
 * Creates both tool windows; each Create runs even when the other fails.
 */
#include "tools/win32/tool_windows.h"

namespace qz::tools {

bool ToolWindows::Create() {
  const bool magnifier = magnifier_.Create();
  const bool quick_office = quick_office_.Create();
  return magnifier && quick_office;
}

}  // namespace qz::tools

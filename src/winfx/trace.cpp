/*
 * Formats one failure line into a 256-character buffer and sends it to the debugger's output.
 */
#include "winfx/trace.h"

#include <cwchar>

namespace qz::winfx {

void TraceFailure(const wchar_t* what, DWORD error) {
  wchar_t line[256];
  std::swprintf(line, sizeof line / sizeof line[0], L"QZ Mouse: %ls failed, error %lu\n", what,
                static_cast<unsigned long>(error));
  ::OutputDebugStringW(line);
}

}  // namespace qz::winfx

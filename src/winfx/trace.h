// The program's trace of failures it survives: one line each through OutputDebugStringW, which
// a debugger or a viewer of the system's debug output shows, so that a user's report can say
// what went wrong. Costs nothing when nobody listens.
#pragma once

#include <windows.h>

namespace qz::winfx {

// "QZ Mouse: <what> failed, error <code>". `error` is usually GetLastError() right after the
// failed call.
void TraceFailure(const wchar_t* what, DWORD error);

}  // namespace qz::winfx

// RAII owners for Win32 handles: every handle the program holds has its owner here.
#pragma once

#include <windows.h>

#include <utility>

namespace qz::winfx {

// Owns a handle of type H closed by Close; `Invalid` is the empty value.
template <typename H, typename Traits>
class Owned {
 public:
  // Empty: holds the traits' Invalid value, so destruction closes nothing.
  Owned() = default;
  explicit Owned(H h) : h_(h) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // Takes the other owner's handle and leaves that owner empty, so the handle is closed once, by
  // this owner.
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
  Owned& operator=(Owned&& o) noexcept {
    // Closes what this owner held, then adopts o's handle; o is left empty.
    if (this != &o) Reset(std::exchange(o.h_, Traits::Invalid()));
    return *this;
  }
  ~Owned() { Reset(); }

  H get() const { return h_; }
  // True when the handle differs from the traits' empty value. A UniqueFile holding nullptr counts
  // as true, so each handle needs the traits whose Invalid matches its creating call's failure
  // value, e.g. INVALID_HANDLE_VALUE from CreateFileW.
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  // Hands the handle to the caller without closing it; this owner is then empty.
  H release() { return std::exchange(h_, Traits::Invalid()); }
  // Closes the current handle, if any, before storing the new one.
  void Reset(H h = Traits::Invalid()) {
    if (h_ != Traits::Invalid()) Traits::Close(h_);
    h_ = h;
  }

 private:
  H h_ = Traits::Invalid();
};

struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
// Same close as kernel handles; only the empty value differs.
struct FileHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct RegKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY h) { ::RegCloseKey(h); }
};
struct IconTraits {
  static HICON Invalid() { return nullptr; }
  static void Close(HICON h) { ::DestroyIcon(h); }
};
struct MenuTraits {
  static HMENU Invalid() { return nullptr; }
  static void Close(HMENU h) { ::DestroyMenu(h); }
};
// The GDI objects below must not be selected into a device context when DeleteObject runs, so a
// Selection over them has to end first.
struct PenTraits {
  static HPEN Invalid() { return nullptr; }
  static void Close(HPEN h) { ::DeleteObject(h); }
};
struct BrushTraits {
  static HBRUSH Invalid() { return nullptr; }
  static void Close(HBRUSH h) { ::DeleteObject(h); }
};
struct FontTraits {
  static HFONT Invalid() { return nullptr; }
  static void Close(HFONT h) { ::DeleteObject(h); }
};
struct BitmapTraits {
  static HBITMAP Invalid() { return nullptr; }
  static void Close(HBITMAP h) { ::DeleteObject(h); }
};
// For contexts from CreateDC or CreateCompatibleDC; a context from GetDC is released through
// BorrowedDc instead.
struct MemoryDcTraits {
  static HDC Invalid() { return nullptr; }
  static void Close(HDC h) { ::DeleteDC(h); }
};
struct HookTraits {
  static HHOOK Invalid() { return nullptr; }
  static void Close(HHOOK h) { ::UnhookWindowsHookEx(h); }
};
// DestroyWindow works only on the window's own thread, so the owner must be destroyed there.
struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static void Close(HWND h) { ::DestroyWindow(h); }
};
struct GlobalMemoryTraits {
  static HGLOBAL Invalid() { return nullptr; }
  static void Close(HGLOBAL h) { ::GlobalFree(h); }
};
struct LibraryTraits {
  static HMODULE Invalid() { return nullptr; }
  static void Close(HMODULE m) { ::FreeLibrary(m); }
};
// A window class of this module, by its atom.
struct WindowClassTraits {
  // RegisterClassW returns 0 on failure.
  static ATOM Invalid() { return 0; }
  // Unregisters with the executable's module handle, which matches classes registered with
  // GetModuleHandleW(nullptr) as their instance.
  static void Close(ATOM atom) {
    ::UnregisterClassW(MAKEINTATOM(atom), ::GetModuleHandleW(nullptr));
  }
};

struct WinEventHookTraits {
  static HWINEVENTHOOK Invalid() { return nullptr; }
  static void Close(HWINEVENTHOOK h) { ::UnhookWinEvent(h); }
};

// A view of a file mapping (MapViewOfFile).
struct MappedViewTraits {
  static void* Invalid() { return nullptr; }
  static void Close(void* view) { ::UnmapViewOfFile(view); }
};

using UniqueHandle = Owned<HANDLE, KernelHandleTraits>;
using UniqueFile = Owned<HANDLE, FileHandleTraits>;
using UniqueKey = Owned<HKEY, RegKeyTraits>;
using UniqueIcon = Owned<HICON, IconTraits>;
using UniqueMenu = Owned<HMENU, MenuTraits>;
using UniqueFont = Owned<HFONT, FontTraits>;
using UniqueBitmap = Owned<HBITMAP, BitmapTraits>;
using UniqueMemoryDc = Owned<HDC, MemoryDcTraits>;
using UniqueHook = Owned<HHOOK, HookTraits>;
using UniqueBrush = Owned<HBRUSH, BrushTraits>;
using UniquePen = Owned<HPEN, PenTraits>;
using UniqueWindow = Owned<HWND, WindowTraits>;
using UniqueGlobalMemory = Owned<HGLOBAL, GlobalMemoryTraits>;
using UniqueWindowClass = Owned<ATOM, WindowClassTraits>;
using UniqueLibrary = Owned<HMODULE, LibraryTraits>;
using UniqueMappedView = Owned<void*, MappedViewTraits>;
using UniqueWinEventHook = Owned<HWINEVENTHOOK, WinEventHookTraits>;

}  // namespace qz::winfx

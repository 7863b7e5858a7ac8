// The GDI executor of display lists (the tool windows').
#pragma once

#include <windows.h>

#include <array>

#include "common/display_list.h"

namespace qz::tools {

// The device contexts the surfaces stand for; a surface without one is not drawn on.
struct GdiSurfaces {
  std::array<HDC, kSurfaceCount> dc{};  // indexed by Surface
  void Set(Surface s, HDC h) { dc[static_cast<std::size_t>(s)] = h; }
  HDC Get(Surface s) const { return dc[static_cast<std::size_t>(s)]; }
};

// The images and fonts the list names; a missing one leaves its operations undone.
struct GdiResources {
  std::array<HICON, kImageCount> images{};  // indexed by Image
  std::array<Size, kImageCount> image_sizes{};
  std::array<HFONT, kFontCount> fonts{};  // indexed by Font
};

void ExecuteDisplayList(const DisplayList& list, const GdiSurfaces& surfaces,
                        const GdiResources& resources);

}  // namespace qz::tools

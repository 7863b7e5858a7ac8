// Executes the tool windows' display lists with GDI.
#pragma once

#include <windows.h>

#include <array>

#include "tools/display_list.h"

namespace qz::tools {

// The device contexts the surfaces stand for; a surface without one is not drawn on.
struct GdiSurfaces {
  std::array<HDC, 4> dc{};  // indexed by Surface
  void Set(Surface s, HDC h) { dc[static_cast<std::size_t>(s)] = h; }
  HDC Get(Surface s) const { return dc[static_cast<std::size_t>(s)]; }
};

// The images and fonts the list names; a missing one leaves its operations undone.
struct GdiResources {
  std::array<HICON, 2> images{};  // indexed by Image
  std::array<Size, 2> image_sizes{};
  std::array<HFONT, 1> fonts{};  // indexed by Font
};

void ExecuteDisplayList(const DisplayList& list, const GdiSurfaces& surfaces,
                        const GdiResources& resources);

}  // namespace qz::tools

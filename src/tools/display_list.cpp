#include "tools/display_list.h"

#include <algorithm>

namespace qz::tools {

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}

Point TextOrigin(const Rect& box, Size text) {
  return {box.left + (box.width() - text.width) / 2, box.top + box.height() / 2 - text.height / 2};
}

}  // namespace qz::tools

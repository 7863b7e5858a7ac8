/*
 * Places measured text centred in a box for text operations.
 */
#include "tools/display_list.h"

namespace qz::tools {

Point TextOrigin(const Rect& box, Size text) {
  return {box.left + (box.Width() - text.width) / 2, box.top + box.Height() / 2 - text.height / 2};
}

}  // namespace qz::tools

/*
 * Holds the process's single shared device lock and device numbering.
 */
#include "device/device_lock.h"

namespace qz::device {

LinkShared& LinkShared::process() {
  // Heap-allocated and never deleted, so it stays usable during static destruction.
  static LinkShared* const shared = new LinkShared;
  return *shared;
}

}  // namespace qz::device

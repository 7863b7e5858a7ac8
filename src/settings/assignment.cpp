/*
 * The single writer makes the sequence odd, writes each field with relaxed atomic stores, then
 * makes it even again. Readers keep a copy only if the sequence was even before the copy and
 * unchanged after it.
 */
#include "settings/assignment.h"

namespace qz {

// Each field is its own relaxed atomic, so a lone Load can mix fields from two Stores; Read and
// Snapshot wrap it in the sequence check that rules this out.
ButtonAssignment AssignmentSet::Load(int slot) const {
  const Entry& e = entries_[slot];
  return {e.code.load(std::memory_order_relaxed),
          {e.modifiers.load(std::memory_order_relaxed), e.key.load(std::memory_order_relaxed)}};
}

void AssignmentSet::Put(int slot, const ButtonAssignment& a) {
  Entry& e = entries_[slot];
  e.code.store(a.code, std::memory_order_relaxed);
  e.modifiers.store(a.combo.modifiers, std::memory_order_relaxed);
  e.key.store(a.combo.key, std::memory_order_relaxed);
}

ButtonAssignment AssignmentSet::Read(int slot) const {
  for (;;) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    // An odd count means a writer is between its two sequence stores; the loop retries at once.
    if (before & 1u) continue;  // a Store() is writing
    ButtonAssignment a = Load(slot);
    // The fence orders the field loads before the second sequence load, so a Store that began
    // during the copy shows as a changed count and the copy is thrown away.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) == before) return a;
  }
}

AssignmentArray AssignmentSet::Snapshot() const {
  AssignmentArray out;
  for (;;) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before & 1u) continue;
    for (int i = 0; i < kAssignmentEntries; ++i) out[i] = Load(i);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) == before) return out;
  }
}

void AssignmentSet::Store(const AssignmentArray& all) {
  // A relaxed load is enough because only the writer changes the sequence; from 4 it goes to 5
  // while writing, then to 6.
  const std::uint32_t s = sequence_.load(std::memory_order_relaxed);
  sequence_.store(s + 1, std::memory_order_relaxed);
  // The release fence keeps the field stores from being seen before the odd count.
  std::atomic_thread_fence(std::memory_order_release);
  for (int i = 0; i < kAssignmentEntries; ++i) Put(i, all[i]);
  sequence_.store(s + 2, std::memory_order_release);
}

void AssignmentSet::StoreEntry(int slot, const ButtonAssignment& entry) {
  const std::uint32_t s = sequence_.load(std::memory_order_relaxed);
  sequence_.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  Put(slot, entry);
  sequence_.store(s + 2, std::memory_order_release);
}

}  // namespace qz

// The fixed, ordered catalogue of functions a button can be given.
#pragma once

#include <array>
#include <cstdint>

#include "settings/assignment.h"

namespace qz {

struct CatalogueEntry {
  const wchar_t* default_name;
  ActionCode code;
  KeyCombo combo;
};

// 75 entries, then the end marker "qzend" (code -1) at index 75.
inline constexpr int kCatalogueSize = 75;
inline constexpr int kCatalogueEntries = kCatalogueSize + 1;
inline constexpr int kEndMarkerIndex = kCatalogueSize;
inline constexpr const wchar_t* kEndMarkerName = L"qzend";
// A walk of the catalogue stops at the end marker or after this many entries.
inline constexpr int kCatalogueWalkLimit = 100;

extern const std::array<CatalogueEntry, kCatalogueEntries> kCatalogue;

// The catalogue index that stands for the unmapped button of each slot.
inline constexpr int kSlotDefaultEntry[kSlotCount] = {1, 2, 3, 4, 5, 0};

}  // namespace qz

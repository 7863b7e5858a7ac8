/*
 * Fills each text table from the built-in defaults: catalogue names from the catalogue's default
 * names, the other tables from their default label arrays.
 */
#include "settings/texts.h"

namespace qz {

TextTables::TextTables() {
  for (int i = 0; i < kCatalogueEntries; ++i) catalogue_names[i] = kCatalogue[i].default_name;
  for (int i = 0; i < kTrayLabelCount; ++i) tray_labels[i] = kDefaultTrayLabels[i];
  for (int i = 0; i < kUiLabelCount; ++i) ui_labels[i] = kDefaultUiLabels[i];
  for (int i = 0; i < kProfileLabelCount; ++i) profile_labels[i] = kDefaultProfileLabels[i];
}

}  // namespace qz

// The press and release actions of the command codes: launchers, window commands, window
// switching and the program's own tool windows.
#pragma once

#include "engine/window_switcher.h"
#include "engine/desktop.h"
#include "settings/assignment.h"

namespace qz {

class CommandPerformer {
 public:
  CommandPerformer(Launcher& launcher, WindowQueries& queries, WindowRequests& requests,
                   UiRequests& ui, WindowSwitcher& switcher)
      : launcher_(launcher), queries_(queries), requests_(requests), ui_(ui), switcher_(switcher) {}

  // The press action of `code`; codes without one do nothing.
  void Perform(ActionCode code);
  // The release action: only "Next window" and "Prev window" have one (stop switching).
  void Release(ActionCode code);

 private:
  Launcher& launcher_;
  WindowQueries& queries_;
  WindowRequests& requests_;
  UiRequests& ui_;
  WindowSwitcher& switcher_;
};

// The property window's "Mouse control panel" button: the system's mouse settings.
void OpenMouseControlPanel(Launcher& launcher);

}  // namespace qz

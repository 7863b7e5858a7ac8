#include "engine/win32/engine_host.h"

#include "engine/win32/mouse_hook.h"

namespace qz::engine::win32 {

EngineHost::EngineHost(HWND window, UINT ui_message, const AssignmentSet& applied)
    : window_(window),
      applied_(applied),
      ui_(window, ui_message),
      engine_(applied, {input_, sleeper_, launcher_, windows_, windows_, ui_},
              {button_signal_, tilt_signal_, switch_signal_}) {}

EngineHost::~EngineHost() {
  Stop();
}

int EngineHost::InstallHooks() {
  return win32::InstallHooks(window_, applied_);
}

void EngineHost::RemoveHooks() {
  win32::RemoveHooks();
}

void EngineHost::Stop() {
  RemoveHooks();
  monitor_.Stop();
  engine_.Stop();
}

}  // namespace qz::engine::win32

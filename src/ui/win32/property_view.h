// The property window's controls and picture: mirrors the portable PropertyModel into the
// dialog's controls, lays them out at start-up and paints the skinned scene.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "settings/assignment.h"
#include "ui/layout.h"
#include "ui/property_model.h"
#include "ui/win32/scene_gdiplus.h"
#include "winfx/handles.h"

namespace qz::ui::win32 {

class PropertyView : private PropertySettingsPort, private PropertyWindowPort {
 public:
  PropertyView(HWND dialog, AssignmentSet& applied);
  PropertyView(const PropertyView&) = delete;
  PropertyView& operator=(const PropertyView&) = delete;

  // Start-up, in the order of the window's initialisation.
  void LoadPicture();                                       // MouseImage and NumberFont
  void AdoptLoadedSettings();                               // after the settings are loaded
  void FillSlotLists(std::span<const std::wstring> names);  // lists and drop-down width
  void InitScrollLines();                                   // the hidden wheel-scroll controls
  // Places the controls and sizes the window (0 x 0 when starting hidden). Returns the
  // reference rectangle: the window's screen rectangle with right = left + 720.
  RECT Layout(bool start_hidden);
  void SyncCombosFromApplied();

  // WM_COMMAND from a control. Returns what to do with the window for OK and Cancel; empty
  // for every other command (handled or not).
  std::optional<WindowAction> OnCommand(int id, int code);
  WindowAction OnClose(bool exit_requested);
  void OnPaint(HICON app_icon);

 private:
  // PropertySettingsPort
  void SetWheelScrollLines(std::uint32_t lines) override;
  bool SaveAssignments(const AssignmentSet& applied) override;
  // PropertyWindowPort
  int FocusedControl() const override;
  void InvalidateArea(const Rect& area) override;

  void Mirror();
  RECT ClientRectOf(int id) const;

  HWND dialog_;
  PropertyModel model_;
  PngImage image_;
  std::optional<SceneRenderer> renderer_;
  ScenePainter painter_;
  SceneGeometry geometry_;
  winfx::UniqueFont dialog_font_;
};

}  // namespace qz::ui::win32

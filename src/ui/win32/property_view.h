// The property window's controls and picture: mirrors the portable PropertyModel into the
// dialog's controls, lays them out at start-up and paints the skinned scene.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/assignment.h"
#include "ui/layout.h"
#include "ui/property_model.h"
#include "ui/win32/scene_gdiplus.h"
#include "winfx/handles.h"

namespace qz::ui::win32 {

class PropertyView : private PropertySettingsPort, private PropertyWindowPort {
 public:
  // `programs_applied` is told the programs' profiles each Apply puts in force.
  using ProgramsApplied = std::function<void(const std::vector<ProgramProfile>&)>;
  PropertyView(HWND dialog, AssignmentSet& applied, ProgramsApplied programs_applied);
  PropertyView(const PropertyView&) = delete;
  PropertyView& operator=(const PropertyView&) = delete;

  // Start-up, in the order of the window's initialisation.
  void LoadPicture();         // MouseImage (the rendering for the window's scale) and NumberFont
  void LoadStoredSettings();  // the stored settings for all applications, applied and shown
  // The language file beside the program, loaded into the process's texts and applied: the
  // buttons' captions, the profile row, its dialog and confirmation, and the tray menu's items.
  void LoadTexts(HMENU tray_menu);
  // The programs' profiles as stored (start-up, and after the stored settings were replaced).
  void AdoptPrograms(const std::vector<ProgramProfile>& programs);
  void FillSlotLists(std::span<const std::wstring> names);  // lists and drop-down width
  void InitScrollLines();                                   // the hidden wheel-scroll controls
  // Places the controls and sizes the window (0 x 0 when starting hidden). Returns the
  // reference rectangle: the window's screen rectangle with right = left + 720.
  // At a display scale other than 96 DPI every position and size is the 96-DPI one scaled.
  RECT Layout(bool start_hidden);
  // WM_DPICHANGED: the same layout at the new scale, the window in the suggested rectangle, the
  // picture drawn again at the scale. Returns the new reference rectangle.
  RECT OnDpiChanged(int dpi, const RECT& suggested);
  void SyncCombosFromApplied();

  // WM_COMMAND from a control. Returns what to do with the window for OK and Cancel; empty
  // for every other command (handled or not).
  std::optional<WindowAction> OnCommand(int id, int code);
  WindowAction OnClose(bool exit_requested);
  void OnPaint(HICON app_icon);
  // The messages of the window's drawing (paint, background, the static label's colours, the
  // icon dragged while minimised); nothing for any other message.
  std::optional<LRESULT> OnDrawingMessage(UINT msg, WPARAM wp, LPARAM lp, HICON app_icon);
  // WM_CTLCOLORSTATIC: the profile row's label on the picture's background.
  std::optional<LRESULT> OnCtlColorStatic(HDC dc, HWND control);

 private:
  // PropertySettingsPort
  void SetWheelScrollLines(std::uint32_t lines) override;
  bool SaveAssignments(const AssignmentSet& applied) override;
  bool SavePrograms(const std::vector<ProgramProfile>& programs) override;
  // PropertyWindowPort
  int FocusedControl() const override;
  void InvalidateArea(const Rect& area) override;

  void Mirror();
  // The texts of the profile row, its dialog and the confirmation, and the dialog's OK and
  // Cancel.
  void SetProfileTexts(const TextTables& texts);
  // Puts the model's items into a list when they differ from what it shows.
  void MirrorItems(int id, HWND list, const ControlState& state);
  void AskForProgram();
  void ConfirmRemove();
  RECT ClientRectOf(int id) const;
  void LoadPictureAt(Dpi dpi);
  void SetDialogFont();
  void Place(const LayoutResult& placed);
  RECT Reference() const;

  HWND dialog_;
  AssignmentSet& applied_;
  PropertyModel model_;
  ProgramsApplied programs_applied_;
  std::unordered_map<int, std::vector<std::wstring>> shown_items_;  // by list id
  std::array<std::wstring, kProfileLabelCount> profile_texts_;
  std::wstring ok_text_;
  std::wstring cancel_text_;
  winfx::UniqueBrush background_;
  Dpi dpi_;
  LayoutResult layout96_;  // the start-up layout at 96 DPI, which every scale is made from
  PngImage image_;         // the picture's rendering nearest the scale
  Size image96_;           // its size at 96 DPI
  std::optional<SceneRenderer> renderer_;
  ScenePainter painter_;
  SceneGeometry geometry_;
  winfx::UniqueFont dialog_font_;
};

}  // namespace qz::ui::win32

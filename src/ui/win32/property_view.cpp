#include "ui/win32/property_view.h"

#include <cstdio>

#include "engine/commands.h"
#include "engine/win32/system_seams.h"
#include "settings/store.h"
#include "settings/win32/registry_key.h"
#include "ui/controls.h"
#include "winfx/trace.h"

namespace qz::ui::win32 {
namespace {

constexpr int kMouseImageResource = 146;
constexpr int kHookButton = 1000;
constexpr int kButton3 = 1005;

Rect ToRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Text widths in the window's device context as the system hands it out (its default font).
class DcMeasurer : public TextMeasurer {
 public:
  explicit DcMeasurer(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
  ~DcMeasurer() override {
    if (dc_) ::ReleaseDC(hwnd_, dc_);
  }
  DcMeasurer(const DcMeasurer&) = delete;
  DcMeasurer& operator=(const DcMeasurer&) = delete;
  int TextWidth(std::wstring_view text) const override {
    SIZE size{};
    if (!dc_ || !::GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size))
      return 0;
    return size.cx;
  }

 private:
  HWND hwnd_;
  HDC dc_;
};

}  // namespace

PropertyView::PropertyView(HWND dialog, AssignmentSet& applied)
    : dialog_(dialog), model_(applied, *this, *this) {}

void PropertyView::LoadPicture() {
  image_ = PngImage::FromResource(::GetModuleHandleW(nullptr), kMouseImageResource);
  renderer_.emplace();
}

void PropertyView::AdoptLoadedSettings() {
  model_.AdoptLoadedSettings();
  Mirror();
}

void PropertyView::FillSlotLists(std::span<const std::wstring> names) {
  model_.FillSlotLists(names);
  for (int id : kSlotCombo) {
    HWND combo = ::GetDlgItem(dialog_, id);
    const ControlState& state = model_.Control(id);
    // No redrawing while the list fills: every added item would update and invalidate it.
    ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < state.items.size(); ++i) {
      const LRESULT index =
          ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.items[i].c_str()));
      if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, index, state.item_data[i]);
    }
    ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
  }
  const int width = DropDownWidth(DcMeasurer(dialog_), model_.Control(control::kLeftCombo).items);
  for (int id : kSlotCombo) {
    ::SendMessageW(::GetDlgItem(dialog_, id), CB_SETDROPPEDWIDTH, width, 0);
  }
  Mirror();
}

void PropertyView::InitScrollLines() {
  UINT lines = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  HWND count = ::GetDlgItem(dialog_, control::kScrollCount);
  model_.InitScrollLines(lines);
  const ControlState& state = model_.Control(control::kScrollCount);
  ::SendMessageW(count, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < state.items.size(); ++i) {
    const LRESULT index =
        ::SendMessageW(count, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.items[i].c_str()));
    if (index >= 0) ::SendMessageW(count, CB_SETITEMDATA, index, state.item_data[i]);
  }
  Mirror();
}

RECT PropertyView::ClientRectOf(int id) const {
  RECT r{};
  HWND control = ::GetDlgItem(dialog_, id);
  if (!control) return r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT PropertyView::Layout(bool start_hidden) {
  dialog_font_.Reset(::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, L"Arial"));
  const WPARAM font = reinterpret_cast<WPARAM>(dialog_font_.get());
  ::SendMessageW(dialog_, WM_SETFONT, font, TRUE);
  for (int id : {control::kLeftCombo, control::kRestoreDefaults, control::kOk, control::kCancel,
                 control::kApply, control::kMouseControlPanel}) {
    ::SendMessageW(::GetDlgItem(dialog_, id), WM_SETFONT, font, TRUE);
  }
  for (int id : kRowCombo) ::SendMessageW(::GetDlgItem(dialog_, id), WM_SETFONT, font, TRUE);

  LayoutInput in;
  RECT window{};
  ::GetWindowRect(dialog_, &window);
  in.window = ToRect(window);
  in.restore_defaults = ToRect(ClientRectOf(control::kRestoreDefaults));
  in.ok = ToRect(ClientRectOf(control::kOk));
  in.cancel = ToRect(ClientRectOf(control::kCancel));
  in.apply = ToRect(ClientRectOf(control::kApply));
  in.mouse_control_panel = ToRect(ClientRectOf(control::kMouseControlPanel));
  RECT left_client{};
  ::GetClientRect(::GetDlgItem(dialog_, control::kLeftCombo), &left_client);
  in.left_combo_client_height = left_client.bottom - left_client.top;
  in.image_width = image_.size().width;

  const LayoutResult out = ComputeLayout(in);
  auto place = [&](int id, const Rect& r, UINT flags) {
    ::SetWindowPos(::GetDlgItem(dialog_, id), nullptr, r.left, r.top, r.Width(), r.Height(),
                   flags | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  for (int row = 0; row < kRowCount; ++row) place(kRowCombo[row], out.combos[row], 0);
  place(control::kRestoreDefaults, out.restore_defaults, SWP_NOSIZE);
  place(control::kOk, out.ok, SWP_NOSIZE);
  place(control::kCancel, out.cancel, SWP_NOSIZE);
  place(control::kApply, out.apply, SWP_NOSIZE);
  place(control::kMouseControlPanel, out.mouse_control_panel, SWP_NOSIZE);

  const int width = start_hidden ? 0 : out.window_size.width;
  const int height = start_hidden ? 0 : out.window_size.height;
  ::SetWindowPos(dialog_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  geometry_ = SceneGeometryOf(out, image_.size());
  model_.SetSceneGeometry(geometry_);
  return RECT{out.remembered.left, out.remembered.top, out.remembered.right, out.remembered.bottom};
}

void PropertyView::SyncCombosFromApplied() {
  model_.SyncCombosFromApplied();
  Mirror();
}

std::optional<WindowAction> PropertyView::OnCommand(int id, int code) {
  std::optional<WindowAction> action;
  if (const int slot = SlotOfCombo(id); slot >= 0) {
    // Only a selection change is mirrored back. A list sends other notifications around it
    // (Wine's drop-down lists send CBN_SELENDOK before CBN_SELCHANGE): mirroring the model
    // then would put back the old selection before the model has heard of the new one.
    if (code == CBN_SETFOCUS || code == CBN_KILLFOCUS) model_.UpdateFocusHighlight();
    if (code != CBN_SELCHANGE) return action;
    const int sel = static_cast<int>(::SendMessageW(::GetDlgItem(dialog_, id), CB_GETCURSEL, 0, 0));
    model_.OnSlotSelChange(slot, sel);
  } else if (id == control::kScrollCount && code == CBN_SELCHANGE) {
    model_.OnScrollCountChange(
        static_cast<int>(::SendMessageW(::GetDlgItem(dialog_, id), CB_GETCURSEL, 0, 0)));
  } else if (code == BN_CLICKED) {
    switch (id) {
      case control::kOk:
        action = model_.OnOK();
        break;
      case control::kCancel:
        action = model_.OnCancelButton();
        break;
      case control::kApply:
        model_.OnApply();
        break;
      case control::kRestoreDefaults:
        model_.OnRestoreDefaults();
        break;
      case control::kScrollCountMode:
        model_.OnScrollLinesMode();
        break;
      case control::kScrollPageMode:
        model_.OnScrollPageMode();
        break;
      case control::kMouseControlPanel: {
        engine::win32::ShellLauncher launcher;
        OpenMouseControlPanel(launcher);
      } break;
      case kHookButton:
        ::SetCapture(dialog_);
        break;
      case kButton3: {
        UINT lines = 0;
        ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        wchar_t text[64];
        std::swprintf(text, 64, L"%d, %d", static_cast<int>(lines), -1);
        ::MessageBoxW(dialog_, text, L"", MB_OK);
        break;
      }
      default:
        return action;
    }
  } else {
    return action;
  }
  Mirror();
  return action;
}

WindowAction PropertyView::OnClose(bool exit_requested) {
  const WindowAction action = model_.OnClose(exit_requested);
  Mirror();
  return action;
}

void PropertyView::Mirror() {
  for (int id : kMirroredControls) {
    const ControlState& state = model_.Control(id);
    HWND control = ::GetDlgItem(dialog_, id);
    if (!control) continue;
    if ((::IsWindowEnabled(control) != FALSE) != state.enabled) {
      ::EnableWindow(control, state.enabled);
    }
    if (id == control::kScrollCountMode || id == control::kScrollPageMode) {
      ::SendMessageW(control, BM_SETCHECK, state.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    } else if (id != control::kApply && id != control::kRestoreDefaults) {
      if (::SendMessageW(control, CB_GETCURSEL, 0, 0) != state.selection) {
        ::SendMessageW(control, CB_SETCURSEL, state.selection, 0);
      }
    }
  }
}

void PropertyView::OnPaint(HICON app_icon) {
  if (::IsIconic(dialog_)) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(dialog_, &ps);
    ::SendMessageW(dialog_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(dialog_, &client);
    const int cx = ::GetSystemMetrics(SM_CXICON);
    const int cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc, (client.right - client.left - cx + 1) / 2,
               (client.bottom - client.top - cy + 1) / 2, app_icon);
    ::EndPaint(dialog_, &ps);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(dialog_, &ps);
  if (renderer_) {
    painter_.Paint(dc, ps.rcPaint, geometry_, model_.HighlightRow(), *renderer_, image_.get());
  }
  ::EndPaint(dialog_, &ps);
}

void PropertyView::SetWheelScrollLines(std::uint32_t lines) {
  ::SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr,
                          SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

bool PropertyView::SaveAssignments(const AssignmentSet& applied) {
  RegistrySettingsKey key;
  if (SaveSettings(key, applied)) return true;
  winfx::TraceFailure(L"saving the settings", ::GetLastError());
  return false;
}

int PropertyView::FocusedControl() const {
  HWND focus = ::GetFocus();
  if (!focus || (focus != dialog_ && !::IsChild(dialog_, focus))) return 0;
  // The focus can rest on a child of a combo box (its edit or list).
  for (HWND h = focus; h && h != dialog_; h = ::GetParent(h)) {
    if (::GetParent(h) == dialog_) return ::GetDlgCtrlID(h);
  }
  return 0;
}

void PropertyView::InvalidateArea(const Rect& area) {
  const RECT r{area.left, area.top, area.right, area.bottom};
  ::InvalidateRect(dialog_, &r, FALSE);
}

}  // namespace qz::ui::win32

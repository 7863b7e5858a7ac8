/*
 * Implements the Win32 side of the property window. PropertyView forwards each notification to
 * PropertyModel and then calls Mirror to copy the model's control states into the real controls.
 * It also serves as both of the model's ports: it saves settings and program profiles and sets the
 * wheel lines, and it reports the focused control and invalidates areas. Start-up needs an order:
 * LoadPicture before Layout, because Layout uses image96_ and sets the scene geometry;
 * LoadStoredSettings before filling the lists. Layout measures the template at 96 DPI and keeps
 * that result in layout96_, so OnDpiChanged only rescales it.
 */
#include "ui/win32/property_view.h"

#include <cstdio>
#include <utility>

#include "engine/commands.h"
#include "engine/win32/system_seams.h"
#include "settings/store.h"
#include "settings/win32/language_file.h"
#include "settings/win32/program_keys.h"
#include "settings/win32/registry_key.h"
#include "ui/win32/add_program_dialog.h"
#include "ui/controls.h"
#include "winfx/dpi.h"
#include "winfx/gdi.h"
#include "winfx/trace.h"

namespace qz::ui::win32 {
namespace {

// The mouse picture rendered for 100 %, 150 % and 200 %.
int MouseImageResource(int percent) {
  // Any percentage other than 150 or 200 gets the 100 % picture.
  switch (percent) {
    case 150:
      return IDR_MOUSE_PNG_150;
    case 200:
      return IDR_MOUSE_PNG_200;
    default:
      return IDR_MOUSE_PNG;
  }
}
constexpr int kHookButton = IDC_HOOK;
// The same colour as the scene's background, so the application label's background matches the
// picture behind it.
constexpr COLORREF kBackgroundColour =
    RGB(colour::kBackground.red(), colour::kBackground.green(), colour::kBackground.blue());
constexpr int kButton3 = IDC_BUTTON3;

Rect ToRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Text widths in the window's device context as the system hands it out (its default font).
class DcMeasurer : public TextMeasurer {
 public:
  explicit DcMeasurer(HWND hwnd) : dc_(hwnd) {}
  // Reports 0 when there is no device context or the measurement fails.
  int TextWidth(std::wstring_view text) const override {
    SIZE size{};
    if (!dc_.get() ||
        !::GetTextExtentPoint32W(dc_.get(), text.data(), static_cast<int>(text.size()), &size))
      return 0;
    return size.cx;
  }

 private:
  winfx::BorrowedDc dc_;
};

// The width and height of a font's average character, as the system measures it for dialog
// units.
Size AverageCharacter(HFONT font) {
  // The screen's device context, since only the selected font matters here.
  const winfx::BorrowedDc dc(nullptr);
  if (!dc.get() || !font) return {};
  const winfx::Selection selected(dc.get(), font);
  TEXTMETRICW metrics{};
  SIZE alphabet{};
  static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  if (!::GetTextMetricsW(dc.get(), &metrics) ||
      !::GetTextExtentPoint32W(dc.get(), kAlphabet, 52, &alphabet))
    return {};
  // Half the average width of the 52 letters, rounded; for example, an alphabet 364 pixels wide
  // gives (14 + 1) / 2 = 7. An empty size is returned on any failure.
  return {static_cast<int>((alphabet.cx / 26 + 1) / 2), static_cast<int>(metrics.tmHeight)};
}

// The dialog's units now and at 96 DPI: the template font's average character at both scales.
// Read before the dialog font is replaced.
DialogBase TemplateBase(HWND dialog, Dpi dpi) {
  // Mapping 4 x 8 dialog units gives the current base units in pixels. At 96 DPI, or when the font
  // cannot be read, they stand for both scales.
  RECT units{0, 0, 4, 8};
  ::MapDialogRect(dialog, &units);
  DialogBase base{{units.right, units.bottom}, {units.right, units.bottom}};
  LOGFONTW font{};
  const auto template_font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
  if (dpi.IsBase() || !template_font || !::GetObjectW(template_font, sizeof(font), &font))
    return base;
  // The font height is converted to points at the current DPI and back to pixels at 96. For
  // example, lfHeight -24 at 144 DPI gives 12 points, then -16.
  const int points = ::MulDiv(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, 72, dpi.value());
  font.lfHeight = -::MulDiv(points, kBaseDpi, 72);
  const winfx::UniqueFont at96(::CreateFontIndirectW(&font));
  const Size measured = AverageCharacter(at96.get());
  if (measured.width > 0 && measured.height > 0) base.at96 = measured;
  return base;
}

// The frame around a client area of the window's style at 96 DPI (at the scale of the system
// where the system cannot say).
RECT FrameAt96(HWND hwnd, const RECT& client) {
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  // The DPI-aware adjustment is looked up once at run time; when user32 lacks it, or it fails,
  // AdjustWindowRectEx frames at the system's scale instead.
  static const auto adjust_for_dpi = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  RECT r = client;
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  if (!adjust_for_dpi || !adjust_for_dpi(&r, style, FALSE, ex_style, kBaseDpi))
    ::AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return r;
}

}  // namespace

// The model receives this view as both its settings port and its window port.
PropertyView::PropertyView(HWND dialog, AssignmentSet& applied, ProgramsApplied programs_applied)
    : dialog_(dialog),
      applied_(applied),
      model_(applied, *this, *this),
      programs_applied_(std::move(programs_applied)),
      background_(::CreateSolidBrush(kBackgroundColour)) {
  // Built-in labels serve until SetProfileTexts replaces them.
  for (int i = 0; i < kProfileLabelCount; ++i) profile_texts_[i] = kDefaultProfileLabels[i];
}

void PropertyView::LoadTexts(HMENU tray_menu) {
  const WindowTexts texts = LoadLanguageFile(ProcessTexts());
  ApplyButtonCaptions(dialog_, texts);
  SetProfileTexts(ProcessTexts());
  // A null menu skips the tray captions.
  if (tray_menu) ApplyTrayMenuTexts(tray_menu, texts);
}

void PropertyView::SetProfileTexts(const TextTables& texts) {
  profile_texts_ = texts.profile_labels;
  // These two labels become the Add program dialog's OK and Cancel captions; AskForProgram falls
  // back to "OK" and "Cancel" while they are empty.
  ok_text_ = texts.ui_labels[2];
  cancel_text_ = texts.ui_labels[3];
  ::SetDlgItemTextW(dialog_, IDC_LABEL_APPLICATION,
                    profile_texts_[profile_text::kApplication].c_str());
  ::SetDlgItemTextW(dialog_, control::kRemoveProgram,
                    profile_texts_[profile_text::kRemove].c_str());
  model_.SetProfileTexts(profile_texts_);
  // Mirroring after the model takes the texts makes the profile list show them.
  Mirror();
}

void PropertyView::AdoptPrograms(const std::vector<ProgramProfile>& programs) {
  model_.AdoptPrograms(programs);
  Mirror();
}

void PropertyView::LoadPicture() {
  dpi_ = Dpi(winfx::WindowDpi(dialog_));
  LoadPictureAt(dpi_);
}

void PropertyView::LoadPictureAt(Dpi dpi) {
  const HMODULE module = ::GetModuleHandleW(nullptr);
  int percent = RenderingPercent(dpi);
  image_ = PngImage::FromResource(module, MouseImageResource(percent));
  // When the picture for this scale cannot be loaded, the 100 % one is tried.
  if (!image_.get() && percent != 100) {
    percent = 100;
    image_ = PngImage::FromResource(module, MouseImageResource(percent));
  }
  const SIZE made = image_.size();
  // The picture's size is taken back to 96 DPI; for example, a 300 x 240 picture at 150 % gives
  // 200 x 160.
  image96_ = {static_cast<int>(made.cx) * 100 / percent, static_cast<int>(made.cy) * 100 / percent};
  // OnPaint paints only once a renderer exists.
  renderer_.emplace(dpi);
}

void PropertyView::LoadStoredSettings() {
  RegistrySettingsKey key;
  AssignmentSet loaded_copy;
  // The stored values land in applied_; AdoptLoadedSettings then copies them into the model's
  // edited set, so the load must come first.
  LoadSettings(key, applied_, loaded_copy);
  model_.AdoptLoadedSettings();
  Mirror();
}

void PropertyView::FillSlotLists(std::span<const std::wstring> names) {
  model_.FillSlotLists(names);
  Mirror();
  // Wide enough for every entry, "As for all applications" included.
  std::vector<std::wstring> texts = model_.Control(control::kLeftCombo).items;
  // "As for all applications" becomes a list's first entry while a program is chosen, so it is
  // measured as well. Every slot list gets the same drop-down width.
  texts.push_back(profile_texts_[profile_text::kAsForAll]);
  const int width = DropDownWidth(DcMeasurer(dialog_), texts);
  for (int id : kSlotCombo) {
    ::SendMessageW(::GetDlgItem(dialog_, id), CB_SETDROPPEDWIDTH, width, 0);
  }
}

void PropertyView::InitScrollLines() {
  // If the query fails, lines keeps 3.
  UINT lines = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  HWND count = ::GetDlgItem(dialog_, control::kScrollCount);
  model_.InitScrollLines(lines);
  const ControlState& state = model_.Control(control::kScrollCount);
  ::SendMessageW(count, CB_RESETCONTENT, 0, 0);
  // The line-count list is filled here only, because Mirror never rebuilds its items.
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

void PropertyView::SetDialogFont() {
  // A 16-pixel Arial at 96 DPI, scaled to the window's DPI, and sent to the dialog and to the
  // listed controls.
  dialog_font_.Reset(::CreateFontW(-dpi_.Px(16), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial"));
  const WPARAM font = reinterpret_cast<WPARAM>(dialog_font_.get());
  ::SendMessageW(dialog_, WM_SETFONT, font, TRUE);
  for (int id : {control::kLeftCombo, control::kRestoreDefaults, control::kOk, control::kCancel,
                 control::kApply, control::kMouseControlPanel, control::kApplicationCombo,
                 control::kRemoveProgram, IDC_LABEL_APPLICATION}) {
    ::SendMessageW(::GetDlgItem(dialog_, id), WM_SETFONT, font, TRUE);
  }
  for (int id : kRowCombo) ::SendMessageW(::GetDlgItem(dialog_, id), WM_SETFONT, font, TRUE);
}

void PropertyView::Place(const LayoutResult& placed) {
  // Sizes too: at 96 DPI they are the template's own, at another scale the 96-DPI ones scaled.
  auto place = [&](int id, const Rect& r) {
    ::SetWindowPos(::GetDlgItem(dialog_, id), nullptr, r.left, r.top, r.Width(), r.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  };
  for (int row = 0; row < kRowCount; ++row) place(kRowCombo[row], placed.combos[row]);
  place(control::kRestoreDefaults, placed.restore_defaults);
  place(control::kOk, placed.ok);
  place(control::kCancel, placed.cancel);
  place(control::kApply, placed.apply);
  place(control::kMouseControlPanel, placed.mouse_control_panel);
  place(IDC_LABEL_APPLICATION, placed.application_label);
  place(control::kApplicationCombo, placed.application);
  place(control::kRemoveProgram, placed.remove_program);
}

RECT PropertyView::Reference() const {
  RECT window{};
  ::GetWindowRect(dialog_, &window);
  const Rect scaled = Scaled(layout96_, dpi_).remembered;
  // The window's current top-left corner with the remembered size at the current DPI.
  return RECT{window.left, window.top, window.left + scaled.Width(), window.top + scaled.Height()};
}

RECT PropertyView::Layout(bool start_hidden) {
  // The base units must be read before SetDialogFont, because MapDialogRect measures the
  // template's font.
  const DialogBase base = TemplateBase(dialog_, dpi_);
  SetDialogFont();

  // The template as it comes out at 96 DPI (at 96 DPI: as it stands).
  LayoutInput in;
  RECT window{};
  ::GetWindowRect(dialog_, &window);
  in.window = ToRect(window);
  if (!dpi_.IsBase()) {
    RECT client{};
    ::GetClientRect(dialog_, &client);
    // At other scales, the client size is converted through the template base to 96 DPI and framed
    // there. The position is unscaled.
    const RECT framed = FrameAt96(dialog_, RECT{0, 0, base.X(client.right), base.Y(client.bottom)});
    in.window = Rect::FromXYWH(dpi_.Unscale(window.left), dpi_.Unscale(window.top),
                               framed.right - framed.left, framed.bottom - framed.top);
  }
  const auto at96 = [&](int id) {
    const Rect r = ToRect(ClientRectOf(id));
    return dpi_.IsBase() ? r : base.At96(r);
  };
  in.restore_defaults = at96(control::kRestoreDefaults);
  in.ok = at96(control::kOk);
  in.cancel = at96(control::kCancel);
  in.apply = at96(control::kApply);
  in.mouse_control_panel = at96(control::kMouseControlPanel);
  RECT left_client{};
  ::GetClientRect(::GetDlgItem(dialog_, control::kLeftCombo), &left_client);
  // The left combo's client height is taken back to 96 DPI as input to the layout.
  in.left_combo_client_height = dpi_.Unscale(left_client.bottom - left_client.top);
  in.image_width = image96_.width;

  const ScaledLayout layout = ComputeLayoutAt(in, dpi_);
  // The 96-DPI result is kept so that later DPI changes can rescale it without measuring again.
  layout96_ = layout.at96;
  const LayoutResult& out = layout.placed;
  Place(out);

  // When starting hidden, the window is sized to 0 x 0.
  const int width = start_hidden ? 0 : out.window_size.width;
  const int height = start_hidden ? 0 : out.window_size.height;
  ::SetWindowPos(dialog_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  geometry_ = SceneGeometryOf(layout96_, image96_, dpi_);
  // The model needs the geometry to know which areas to invalidate for the highlight.
  model_.SetSceneGeometry(geometry_);
  return RECT{out.remembered.left, out.remembered.top, out.remembered.right, out.remembered.bottom};
}

RECT PropertyView::OnDpiChanged(int dpi, const RECT& suggested) {
  dpi_ = Dpi(dpi);
  SetDialogFont();
  LoadPictureAt(dpi_);
  // This scales the stored 96-DPI layout rather than measuring the controls again.
  Place(Scaled(layout96_, dpi_));
  ::SetWindowPos(dialog_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  geometry_ = SceneGeometryOf(layout96_, image96_, dpi_);
  model_.SetSceneGeometry(geometry_);
  // Drops the painter's state, so the next paint starts from the new scale; the window is then
  // invalidated without erasing.
  painter_.Reset();
  ::InvalidateRect(dialog_, nullptr, FALSE);
  return Reference();
}

void PropertyView::SyncCombosFromApplied() {
  model_.SyncCombosFromApplied();
  Mirror();
}

std::optional<WindowAction> PropertyView::OnCommand(int id, int code) {
  // Only OK and Cancel produce an action; every other command returns nullopt.
  std::optional<WindowAction> action;
  if (const int slot = SlotOfCombo(id); slot >= 0) {
    // Only a selection change is mirrored back. A list sends other notifications around it
    // (Wine's drop-down lists send CBN_SELENDOK before CBN_SELCHANGE): mirroring the model
    // then would put back the old selection before the model has heard of the new one.
    if (code == CBN_SETFOCUS || code == CBN_KILLFOCUS) model_.UpdateFocusHighlight();
    if (code != CBN_SELCHANGE) return action;
    // CB_GETCURSEL gives -1 when nothing is selected, which the model takes as "none".
    const int sel = static_cast<int>(::SendMessageW(::GetDlgItem(dialog_, id), CB_GETCURSEL, 0, 0));
    model_.OnSlotSelChange(slot, sel);
  } else if (id == control::kApplicationCombo && code == CBN_SELCHANGE) {
    const int sel = static_cast<int>(::SendMessageW(::GetDlgItem(dialog_, id), CB_GETCURSEL, 0, 0));
    // For "Add program…" the dialog is asked here; Mirror at the end then shows the result.
    if (model_.OnApplicationSelChange(sel)) AskForProgram();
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
      case control::kRemoveProgram:
        ConfirmRemove();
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
  // Each handled notification ends with one Mirror; unhandled ones return before it.
  Mirror();
  return action;
}

WindowAction PropertyView::OnClose(bool exit_requested) {
  const WindowAction action = model_.OnClose(exit_requested);
  Mirror();
  return action;
}

void PropertyView::AskForProgram() {
  // Mirroring before the dialog opens puts the profile list back on the chosen profile.
  Mirror();  // the profile list shows the chosen profile again while the dialog is open
  if (auto name = AddProgramDialog(dialog_, profile_texts_, ok_text_.empty() ? L"OK" : ok_text_,
                                   cancel_text_.empty() ? L"Cancel" : cancel_text_)
                      .Ask()) {
    // The dialog has already validated the name, so AddProgram's result is not checked.
    model_.AddProgram(*name);
  }
}

void PropertyView::ConfirmRemove() {
  const ProgramProfile* program = model_.ChosenProgram();
  // Nothing happens while "All applications" is chosen.
  if (!program) return;
  const std::wstring question =
      profile_texts_[profile_text::kRemoveQuestion] + L"\n\n" + program->name;
  wchar_t caption[256] = L"";
  ::GetWindowTextW(dialog_, caption, 256);
  if (::MessageBoxW(dialog_, question.c_str(), caption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    model_.OnRemoveProgram();
  }
}

void PropertyView::MirrorItems(int id, HWND list, const ControlState& state) {
  std::vector<std::wstring>& shown = shown_items_[id];
  // The list is rebuilt only when its texts differ from those last shown for this id.
  if (shown == state.items) return;
  // No redrawing while the list fills: every added item would update and invalidate it.
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < state.items.size(); ++i) {
    const LRESULT index =
        ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.items[i].c_str()));
    if (index >= 0 && i < state.item_data.size())
      ::SendMessageW(list, CB_SETITEMDATA, index, state.item_data[i]);
  }
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
  // Redrawing is switched back on and the list invalidated with erasing before the cache is
  // updated.
  shown = state.items;
}

void PropertyView::Mirror() {
  for (int id : kMirroredControls) {
    const ControlState& state = model_.Control(id);
    HWND control = ::GetDlgItem(dialog_, id);
    if (!control) continue;
    // Enabled state is changed only where it differs.
    if ((::IsWindowEnabled(control) != FALSE) != state.enabled) {
      ::EnableWindow(control, state.enabled);
    }
    // The radio buttons get their checked state; Apply, Restore to default and Remove get only
    // enabled state. The lists also get items and selection, and a selection of -1 clears it.
    if (id == control::kScrollCountMode || id == control::kScrollPageMode) {
      ::SendMessageW(control, BM_SETCHECK, state.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    } else if (id != control::kApply && id != control::kRestoreDefaults &&
               id != control::kRemoveProgram) {
      if (id != control::kScrollCount) MirrorItems(id, control, state);
      if (::SendMessageW(control, CB_GETCURSEL, 0, 0) != state.selection) {
        ::SendMessageW(control, CB_SETCURSEL, state.selection, 0);
      }
    }
  }
}

void PropertyView::OnPaint(HICON app_icon) {
  const winfx::PaintScope paint(dialog_);
  HDC dc = paint.dc();
  // A minimized window draws the application icon centred in its client area.
  if (::IsIconic(dialog_)) {
    ::SendMessageW(dialog_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(dialog_, &client);
    const int cx = ::GetSystemMetrics(SM_CXICON);
    const int cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc, (client.right - client.left - cx + 1) / 2,
               (client.bottom - client.top - cy + 1) / 2, app_icon);
    return;
  }
  if (renderer_) {
    // The painter receives the model's highlight row, so the overlay follows the focus.
    painter_.Paint(dc, paint.area(), geometry_, model_.HighlightRow(), *renderer_, image_.get());
  }
}

// The new value is written to the user profile and broadcast; any failure is ignored, as the port
// allows.
void PropertyView::SetWheelScrollLines(std::uint32_t lines) {
  ::SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr,
                          SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

bool PropertyView::SavePrograms(const std::vector<ProgramProfile>& programs) {
  // The profiles are put in force first, so they take effect even when storing them fails.
  if (programs_applied_) programs_applied_(programs);  // in force even when not stored
  RegistryProgramKeys keys;
  if (qz::SavePrograms(keys, programs)) return true;
  // A failure is traced with the last error and reported as false.
  winfx::TraceFailure(L"saving the programs' profiles", ::GetLastError());
  return false;
}

std::optional<LRESULT> PropertyView::OnDrawingMessage(UINT msg, WPARAM wp, LPARAM lp,
                                                      HICON app_icon) {
  switch (msg) {
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_PAINT:
      OnPaint(app_icon);
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 skips erasing, since the picture covers the client area. While minimized,
      // default processing erases.
      if (::IsIconic(dialog_)) return std::nullopt;
      return 1;  // the picture covers the whole client area
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(app_icon);
    default:
      return std::nullopt;
  }
}

std::optional<LRESULT> PropertyView::OnCtlColorStatic(HDC dc, HWND control) {
  // Only the application label gets the background brush; every other static control keeps default
  // processing.
  if (::GetDlgCtrlID(control) != IDC_LABEL_APPLICATION || !background_) return std::nullopt;
  ::SetBkColor(dc, kBackgroundColour);
  ::SetTextColor(dc, RGB(0, 0, 0));
  // The text is drawn in black on the scene's background colour.
  return reinterpret_cast<LRESULT>(background_.get());
}

bool PropertyView::SaveAssignments(const AssignmentSet& applied) {
  RegistrySettingsKey key;
  if (SaveSettings(key, applied)) return true;
  // A failure is traced with the last error and reported as false.
  winfx::TraceFailure(L"saving the settings", ::GetLastError());
  return false;
}

int PropertyView::FocusedControl() const {
  HWND focus = ::GetFocus();
  // 0 when the focus is outside this window.
  if (!focus || (focus != dialog_ && !::IsChild(dialog_, focus))) return 0;
  // The focus can rest on a child of a combo box (its edit or list).
  for (HWND h = focus; h && h != dialog_; h = ::GetParent(h)) {
    // This walks up to the dialog's direct child; for example, focus in a combo box's edit field
    // gives the combo box's id.
    if (::GetParent(h) == dialog_) return ::GetDlgCtrlID(h);
  }
  return 0;
}

void PropertyView::InvalidateArea(const Rect& area) {
  // The area is invalidated without erasing, so the painter redraws over the old highlight.
  const RECT r{area.left, area.top, area.right, area.bottom};
  ::InvalidateRect(dialog_, &r, FALSE);
}

}  // namespace qz::ui::win32

// A thin dialog framework over Win32: dialogs created from templates, message dispatch to
// virtual handlers, and modal runs with a message loop of our own so that every message
// passes the dialog's PreTranslateMessage first.
#pragma once

#include <windows.h>

namespace qz::winfx {

// For a dialog's PreTranslateMessage: Enter pressed in `dialog` or one of its controls, which
// must not press the default button. An open drop-down list still takes it, to close with the
// entry the user picked.
bool IsEnterForDefaultButton(HWND dialog, const MSG& msg);

// Appends a separator and the item `command`, titled by string resource `text_id`, to the
// window's system menu; nothing when the string is missing.
void AppendSystemMenuItem(HWND window, UINT command, UINT text_id);

// Asks every dialog and message box of this thread that `owner` owns to end as its Cancel or No
// would end it (posted), so that the modal loops they run return.
void EndOwnedDialogs(HWND owner);

class Dialog {
 public:
  Dialog(UINT template_id, HWND owner) : template_id_(template_id), owner_(owner) {}
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  virtual ~Dialog();

  // Runs the dialog modally: creates it, disables the owner, and pumps messages until
  // EndDialog. Returns EndDialog's result, or -1 when the dialog could not be created.
  INT_PTR DoModal();
  // Creates the dialog modeless (visible only if its template says so).
  bool Create();
  // Ends a modal run (the window is destroyed), or destroys a modeless dialog.
  void EndDialog(INT_PTR result);

  HWND hwnd() const { return hwnd_; }
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
  bool IsModalRunning() const { return modal_running_; }

  // Called for every message of the thread's loop while this dialog runs modally (and for
  // modeless dialogs through the application's loop). Return true when the message was
  // handled and must not be dispatched.
  virtual bool PreTranslateMessage(MSG* msg);

 protected:
  // The message map: return true and set *result when the message was handled; false lets
  // the system's default dialog processing run.
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  virtual BOOL OnInitDialog() { return TRUE; }
  // WM_COMMAND. The defaults end the dialog for IDOK / IDCANCEL.
  virtual bool OnCommand(int id, int code, HWND control);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

 private:
  static INT_PTR CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR Proc(UINT msg, WPARAM wp, LPARAM lp);

  UINT template_id_;
  HWND owner_;
  HWND hwnd_ = nullptr;
  bool modal_running_ = false;
  bool modal_ended_ = false;
  INT_PTR modal_result_ = 0;
};

// The application: the module handle and the modeless dialogs whose keyboard navigation
// the loops of modal runs must serve too.
class App {
 public:
  App();
  virtual ~App();
  virtual bool InitInstance() { return false; }
  static App* Current() { return current_; }
  HINSTANCE instance() const { return instance_; }

  void AddModeless(Dialog* d);
  void RemoveModeless(Dialog* d);
  // Gives a message to the modeless dialogs' PreTranslateMessage and IsDialogMessage.
  bool RouteToModeless(MSG* msg);

 private:
  static inline App* current_ = nullptr;
  HINSTANCE instance_;
  static constexpr int kMaxModeless = 8;
  Dialog* modeless_[kMaxModeless] = {};
};

}  // namespace qz::winfx

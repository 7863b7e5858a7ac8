// A desktop of fake windows for the engine's window commands and tilt steps, and recorders of
// what the engine asks of the launcher and the program's own windows.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/desktop.h"
#include "engine/tilt.h"

namespace qz::fakes {

// Answers window queries from a table and public fields that the test sets, and records window
// requests instead of carrying them out.
class FakeDesktop final : public WindowQueries, public WindowRequests {
 public:
  struct Window {
    std::wstring class_name;
    WindowId parent = kNoWindow;
    std::uint32_t style = 0;
    bool visible = true;
    Point origin;  // screen position of the client area's corner
  };
  // Adds a window; children are enumerated in the order they were added.
  WindowId Add(std::wstring class_name, WindowId parent = kNoWindow, std::uint32_t style = 0);
  // Throws std::out_of_range for an id that Add did not return.
  Window& Get(WindowId id) { return windows_.at(id); }

  // These are public so a test can set them directly; the matching queries return them unchanged.
  WindowId foreground = kNoWindow;
  Point cursor;
  WindowId under_cursor = kNoWindow;
  WindowId thread_focus = kNoWindow;    // what the GUI state tells
  WindowId attached_focus = kNoWindow;  // what a look with joined input tells

  struct Shown {
    WindowId window;
    int command;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  // Recorded in call order without a lock, unlike the recorders below.
  std::vector<PostedMessage> posts;
  std::vector<Shown> shown;

  // WindowQueries
  WindowId Foreground() override { return foreground; }
  Point CursorPos() override { return cursor; }
  // The point is ignored, so every position finds under_cursor.
  WindowId WindowAt(Point) override { return under_cursor; }
  WindowId ThreadFocus(WindowId) override { return thread_focus; }
  WindowId FocusByAttaching(WindowId) override { return attached_focus; }
  WindowId Parent(WindowId window) override;
  std::wstring ClassName(WindowId window) override;
  std::uint32_t Style(WindowId window) override;
  bool IsVisible(WindowId window) override;
  void ForEachDescendant(WindowId root, const std::function<bool(WindowId)>& visit) override;
  Point ToClient(WindowId window, Point screen) override;
  Point ToScreen(WindowId window, Point client) override;

  // WindowRequests
  void Post(WindowId window, std::uint32_t message, std::uintptr_t wparam,
            std::intptr_t lparam) override;
  void ShowAsync(WindowId window, int show_command) override;

 private:
  bool Visit(WindowId parent, const std::function<bool(WindowId)>& visit);
  std::map<WindowId, Window> windows_;
  std::vector<WindowId> order_;
  // The first id Add hands out; each later window gets the next integer.
  WindowId next_ = 0x100;
};

// Records each UI request as a fixed string in call order. A mutex guards the list, so requests
// may come from engine threads while the test reads Requests.
class RecordingUi final : public UiRequests {
 public:
  void ToggleMagnifier() override { Add("magnifier"); }
  void ToggleQuickOffice() override { Add("quick office"); }
  void HidePropertyWindow() override { Add("hide property window"); }
  void ShowTiltDirection(int direction) override {
    // Only the sign of direction picks the text: -2 records "tilt left" and 0 records "tilt none".
    Add(direction < 0 ? "tilt left" : direction > 0 ? "tilt right" : "tilt none");
  }
  // Returns a copy taken under the lock.
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Add(const char* what) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.emplace_back(what);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

class RecordingLauncher final : public Launcher {
 public:
  struct Launch {
    std::wstring verb, file, parameters;
    friend bool operator==(const Launch&, const Launch&) = default;
  };
  void Start(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null arguments are recorded as empty strings, so a launch with no parameters compares equal
    // to one passed L"".
    starts_.push_back({verb ? verb : L"", file ? file : L"", parameters ? parameters : L""});
  }
  std::wstring SystemDirectory() override { return system_directory; }
  // Public and returned as it is by SystemDirectory, so a test can point it elsewhere.
  std::wstring system_directory = L"C:\\Windows\\system32";
  std::vector<Launch> Starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Launch> starts_;
};

}  // namespace qz::fakes

/*
 * Implements the fake desktop's window table: windows are stored by rising id, with an insertion
 * list that fixes the order children are walked in. Unknown windows get neutral answers, and
 * requests are only recorded.
 */
#include "fakes/engine/fake_desktop.h"

namespace qz::fakes {

WindowId FakeDesktop::Add(std::wstring class_name, WindowId parent, std::uint32_t style) {
  const WindowId id = next_++;
  windows_[id] = {std::move(class_name), parent, style, true, {}};
  order_.push_back(id);
  return id;
}

WindowId FakeDesktop::Parent(WindowId window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? kNoWindow : it->second.parent;
}

std::wstring FakeDesktop::ClassName(WindowId window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? std::wstring() : it->second.class_name;
}

std::uint32_t FakeDesktop::Style(WindowId window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.style;
}

bool FakeDesktop::IsVisible(WindowId window) {
  const auto it = windows_.find(window);
  return it != windows_.end() && it->second.visible;
}

// Depth-first and preorder: each child of `parent`, in insertion order, is visited and then its
// own subtree before the next sibling. A false from the callback stops the whole walk at once.
bool FakeDesktop::Visit(WindowId parent, const std::function<bool(WindowId)>& visit) {
  for (const WindowId id : order_) {
    if (windows_[id].parent != parent) continue;
    if (!visit(id) || !Visit(id, visit)) return false;
  }
  return true;
}

void FakeDesktop::ForEachDescendant(WindowId root, const std::function<bool(WindowId)>& visit) {
  // The root itself is never visited, and kNoWindow as root visits nothing.
  if (root != kNoWindow) Visit(root, visit);
}

// An unknown window has origin 0,0. Otherwise, for example, origin (100, 50) maps screen (130, 70)
// to client (30, 20).
Point FakeDesktop::ToClient(WindowId window, Point screen) {
  const Point o = windows_.count(window) ? windows_[window].origin : Point{};
  return {screen.x - o.x, screen.y - o.y};
}

Point FakeDesktop::ToScreen(WindowId window, Point client) {
  const Point o = windows_.count(window) ? windows_[window].origin : Point{};
  return {client.x + o.x, client.y + o.y};
}

void FakeDesktop::Post(WindowId window, std::uint32_t message, std::uintptr_t wparam,
                       std::intptr_t lparam) {
  posts.push_back({window, message, wparam, lparam});
}

void FakeDesktop::ShowAsync(WindowId window, int show_command) {
  shown.push_back({window, show_command});
}

}  // namespace qz::fakes

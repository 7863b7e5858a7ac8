/*
 * Connects tests to the virtual mouse. Firmware creates a named shared block and two named events,
 * marks the block alive and starts a thread. That thread waits for the driver's ask event, answers
 * from the SimMouse, copies asked into answered and sets the done event. The free functions find
 * the device's HID interface by the VID/PID mark in its path, install or remove the
 * root-enumerated device through SetupAPI, and send input reports to the driver's control device.
 * plug() only works after set_inf() or install() has stored an INF path.
 */
#include "vmouse/host.h"

#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}
#include <newdev.h>

#include <cstring>
#include <vector>

#include "winfx/device_handles.h"

namespace qz::vmouse {

namespace {

// The explicit \0 plus the literal's own terminator give REG_MULTI_SZ its double null, and sizeof
// kHardwareId counts both when it is written as the hardware id property.
constexpr wchar_t kHardwareId[] = L"qz_virtual_mouse\0";  // REG_MULTI_SZ
// The instance carries the same VID/PID that path() later looks for, through kPathMark, in the
// interface path.
constexpr wchar_t kInstanceId[] = L"ROOT\\VID_1234&PID_5679\\0000";
// It is searched for in a lowercased copy of each path, so it must stay lowercase.
constexpr wchar_t kPathMark[] = L"vid_1234&pid_5679";
constexpr GUID kHidClassSetup = {
    0x745a17a0, 0x74d3, 0x11d0, {0xb6, 0xfe, 0x00, 0xa0, 0xc9, 0x0f, 0x57, 0xda}};

// A function-local static keeps the last path from set_inf() so plug() can reinstall after
// remove(). An empty string means no INF is known, or GetFullPathNameW failed.
std::wstring& installed_inf() {
  static std::wstring inf;
  return inf;
}

// The driver opens the same leaf names under \BaseNamedObjects, so the host creates them in the
// Global namespace.
std::wstring global_name(const wchar_t* leaf) {
  return std::wstring(L"Global\\") + leaf;
}

using winfx::UniqueDevInfo;

}  // namespace

// ask_ and done_ are auto-reset, so each SetEvent releases one wait. stop_ is manual-reset and
// unnamed, so once set it keeps ending serve(), and nothing outside this process can open it.
Firmware::Firmware(fakes::SimMouse& mouse)
    : mouse_(mouse),
      section_(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(QzWireBlock), global_name(QZ_WIRE_BLOCK_NAME).c_str())),
      ask_(::CreateEventW(nullptr, FALSE, FALSE, global_name(QZ_WIRE_ASK_NAME).c_str())),
      done_(::CreateEventW(nullptr, FALSE, FALSE, global_name(QZ_WIRE_DONE_NAME).c_str())),
      stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // If a handle or the view fails, block_ stays null. serving() then reports false, no thread
  // starts, and the destructor returns before join.
  if (!section_ || !ask_ || !done_ || !stop_) return;
  view_.Reset(
      ::MapViewOfFile(section_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(QzWireBlock)));
  if (!view_) return;
  // block_ is set only after the view is mapped, because it is the flag that serving() and the
  // destructor read.
  block_ = static_cast<QzWireBlock*>(view_.get());
  // A question left unanswered by an earlier firmware is answered by nobody: the driver has
  // given up on it.
  block_->answered = block_->asked;
  ::InterlockedExchange(&block_->alive, 1);
  // The thread starts last, after the block is primed and alive is set.
  thread_ = std::thread([this] { serve(); });
}

Firmware::~Firmware() {
  // Clearing alive first makes the driver refuse new questions. stop_ then ends the wait loop, and
  // join waits for any answer already in progress.
  if (block_ == nullptr) return;
  ::InterlockedExchange(&block_->alive, 0);
  ::SetEvent(stop_.get());
  thread_.join();
}

void Firmware::serve() {
  const HANDLE waits[2] = {stop_.get(), ask_.get()};
  // The loop continues only while ask_ (index 1) is what woke it. stop_ (index 0) or a failed wait
  // ends it, and when both are signalled the lower index is reported, so stop wins.
  while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    answer();
    ::MemoryBarrier();
    // The barrier makes answer()'s writes to ok, data and length visible before answered changes,
    // because answered is what the driver polls.
    block_->answered = block_->asked;
    ::SetEvent(done_.get());
  }
}

void Firmware::answer() {
  QzWireBlock& wire = *block_;
  // ok starts at 0, so unknown ops and failed lookups answer as failures.
  wire.ok = 0;
  switch (wire.op) {
    case QZ_WIRE_SET_FEATURE:
      wire.ok = mouse_.set_feature(1, wire.data, QZ_FEATURE_BYTES) ? 1 : 0;
      break;
    case QZ_WIRE_GET_FEATURE:
      wire.ok = mouse_.get_feature(1, wire.data, QZ_FEATURE_BYTES) ? 1 : 0;
      break;
    case QZ_WIRE_GET_STRING: {
      // Only the low 16 bits select the string. Ids just above QZ_STRING_WINDOWS_BASE, up to the
      // base plus the serial number id, fold back to the plain ids, so both forms get the same
      // text.
      int id = static_cast<int>(wire.string_id & 0xffff);
      if (id > QZ_STRING_WINDOWS_BASE && id <= QZ_STRING_WINDOWS_BASE + QZ_STRING_SERIAL_NUMBER) {
        id -= QZ_STRING_WINDOWS_BASE;
      }
      std::optional<std::wstring> text;
      if (id == QZ_STRING_MANUFACTURER) {
        text = L"QZ";
      } else {
        const device::HidString which = id == QZ_STRING_PRODUCT ? device::HidString::kProduct
                                        : id == QZ_STRING_SERIAL_NUMBER
                                            ? device::HidString::kSerialNumber
                                            : device::HidString::kIndexed;
        text = mouse_.string_descriptor(which, id);
      }
      // A nullopt from the SimMouse leaves ok at 0 and length untouched.
      if (!text) break;
      // Room for one wchar_t is kept so the driver can append a terminator. With a 256-byte data
      // area, at most 254 bytes (127 characters) are copied.
      const std::size_t bytes =
          std::min(text->size() * sizeof(wchar_t), sizeof(wire.data) - sizeof(wchar_t));
      std::memcpy(wire.data, text->data(), bytes);
      wire.length = static_cast<long>(bytes);
      wire.ok = 1;
      break;
    }
    default:
      break;
  }
}

// Returns the first present HID interface whose lowercased path contains kPathMark, or empty when
// none matches or the class list cannot be built.
std::wstring path() {
  GUID hid{};
  ::HidD_GetHidGuid(&hid);
  UniqueDevInfo list(
      ::SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!list) return {};
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // Failing to enumerate at this index, which includes reaching the end of the list, ends the
    // search with an empty result.
    if (!::SetupDiEnumDeviceInterfaces(list.get(), nullptr, &hid, index, &data)) return {};
    // 128 uint64 values give a 1024-byte buffer aligned for the detail struct. cbSize must be the
    // struct's own size, not the buffer's, and an interface whose path does not fit is skipped.
    std::vector<std::uint64_t> storage(128, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(
            list.get(), &data, detail, static_cast<DWORD>(storage.size() * 8), nullptr, nullptr)) {
      continue;
    }
    std::wstring found = detail->DevicePath;
    std::wstring lower = found;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(::towlower(c));
    if (lower.find(kPathMark) != std::wstring::npos) return found;
  }
}

bool wait_present(bool present, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Presence is tested at least once, even with a zero limit, then polled every 10 ms.
    if (path().empty() != present) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(10);
  }
}

void set_inf(const std::wstring& inf) {
  // A host path (as the build gives it) is on drive Z: of every prefix.
  std::wstring given = inf;
  // Example: "/tmp/vmouse.inf" becomes "Z:/tmp/vmouse.inf", then "Z:\tmp\vmouse.inf" after the
  // slash swap below.
  if (!given.empty() && given[0] == L'/') given = L"Z:" + given;
  for (wchar_t& c : given) c = c == L'/' ? L'\\' : c;
  wchar_t full[MAX_PATH] = {};
  // A zero return from GetFullPathNameW stores empty, which makes install() and plug() fail.
  installed_inf() = ::GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr) ? full : L"";
}

// The steps run in order: create the element, set its hardware id, register it as a root device,
// then install the INF on devices with that hardware id. The first failing step returns false
// without undoing earlier ones, and the reboot flag is ignored.
bool install(const std::wstring& inf, std::chrono::milliseconds limit) {
  set_inf(inf);
  const std::wstring full = installed_inf();
  if (full.empty()) return false;
  UniqueDevInfo set(::SetupDiCreateDeviceInfoList(&kHidClassSetup, nullptr));
  if (!set) return false;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  if (!::SetupDiCreateDeviceInfoW(set.get(), kInstanceId, &kHidClassSetup, L"QZ virtual mouse",
                                  nullptr, 0, &device) ||
      !::SetupDiSetDeviceRegistryPropertyW(set.get(), &device, SPDRP_HARDWAREID,
                                           reinterpret_cast<const BYTE*>(kHardwareId),
                                           sizeof kHardwareId) ||
      !::SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set.get(), &device)) {
    return false;
  }
  BOOL reboot = FALSE;
  if (!::UpdateDriverForPlugAndPlayDevicesW(nullptr, kHardwareId, full.c_str(), INSTALLFLAG_FORCE,
                                            &reboot)) {
    return false;
  }
  return wait_present(true, limit);
}

bool plug(std::chrono::milliseconds limit) {
  // The stored path is passed back through install(), which runs set_inf() on it again.
  return !installed_inf().empty() && install(installed_inf(), limit);
}

// Removes each ROOT device whose first hardware id string matches, ignoring case. It returns true
// when at least one removal succeeded.
bool remove() {
  UniqueDevInfo set(::SetupDiGetClassDevsW(nullptr, L"ROOT", nullptr, DIGCF_ALLCLASSES));
  if (!set) return false;
  int removed = 0;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
    wchar_t id[256] = {};
    // Passing sizeof id - 4 keeps the last two wide characters zero, so a truncated id is still
    // terminated.
    if (!::SetupDiGetDeviceRegistryPropertyW(set.get(), &device, SPDRP_HARDWAREID, nullptr,
                                             reinterpret_cast<BYTE*>(id), sizeof id - 4, nullptr) ||
        ::_wcsicmp(id, kHardwareId) != 0) {
      continue;
    }
    if (::SetupDiCallClassInstaller(DIF_REMOVE, set.get(), &device)) ++removed;
  }
  return removed > 0;
}

bool emit(const InputReport& report) {
  // The control device is opened for each report without sharing, and the handle closes when
  // emit() returns.
  winfx::UniqueFile control(::CreateFileW(QZ_CONTROL_PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  if (!control) return false;
  DWORD returned = 0;
  // DeviceIoControl takes a non-const input buffer, hence the copy.
  InputReport copy = report;
  return ::DeviceIoControl(control.get(), QZ_IOCTL_EMIT_INPUT, copy.data(),
                           static_cast<DWORD>(copy.size()), nullptr, 0, &returned,
                           nullptr) != FALSE;
}

InputReport buttons_report(std::uint8_t mask) {
  InputReport report{};
  // Byte 0 is report id 1, the input report id in the driver's descriptor. The other bytes not set
  // here stay zero.
  report[0] = 1;
  report[1] = 18;
  report[3] = 4;
  report[4] = mask;
  return report;
}

}  // namespace qz::vmouse

/*
 * Implements the Windows side of the device layer: Win32HidAccess lists present HID interfaces
 * through SetupAPI and opens a path as an overlapped file wrapped in Win32HidDevice, which carries
 * the capability, feature-report, string and input-report calls to hid.dll and ReadFile. A reader
 * thread can block in read_input while another thread calls interrupt, which sets a manual-reset
 * event that wakes the read and makes every later read on that device return at once. Win32Clock
 * and Win32WindowPoster wrap Sleep, the system time, the tick count and PostMessageW.
 */
#include "device/win32/hid_win32.h"

#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <array>
#include <cstring>

#include "device/transport.h"
#include "winfx/device_handles.h"
#include "winfx/handles.h"

namespace qz::device::win32 {

namespace {

using winfx::UniqueDevInfo;
using winfx::UniquePreparsed;

// An open HID interface. Reads are overlapped and waited for together with an interrupt
// event; the read returns only once its I/O has finished, so nothing writes into the
// caller's buffer afterwards.
class Win32HidDevice : public HidDevice {
 public:
  // Both events are manual-reset and start unset; if either creation fails its handle is empty and
  // read_input reports kFailed without reading.
  explicit Win32HidDevice(winfx::UniqueFile file)
      : file_(std::move(file)),
        io_done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        interrupted_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Win32HidDevice() override { ::CancelIoEx(file_.get(), nullptr); }

  std::optional<HidCaps> caps() override {
    PHIDP_PREPARSED_DATA raw = nullptr;
    if (!::HidD_GetPreparsedData(file_.get(), &raw)) return std::nullopt;
    UniquePreparsed preparsed(raw);
    HIDP_CAPS caps{};
    if (::HidP_GetCaps(preparsed.get(), &caps) != HIDP_STATUS_SUCCESS) return std::nullopt;
    // Only the feature and input report lengths in bytes are kept from the capabilities.
    return HidCaps{caps.FeatureReportByteLength, caps.InputReportByteLength};
  }

  bool get_feature(std::uint8_t* report, int length) override {
    return ::HidD_GetFeature(file_.get(), report, static_cast<ULONG>(length)) != FALSE;
  }

  bool set_feature(const std::uint8_t* report, int length) override {
    if (length < 1 || length > kMaxReportLength) return false;
    // HidD_SetFeature takes a non-const buffer, so the request is copied into a local array;
    // lengths outside 1..200 are refused first, which bounds the memcpy.
    std::array<std::uint8_t, kMaxReportLength> copy;
    std::memcpy(copy.data(), report, static_cast<std::size_t>(length));
    return ::HidD_SetFeature(file_.get(), copy.data(), static_cast<ULONG>(length)) != FALSE;
  }

  std::optional<std::wstring> string_descriptor(HidString which, int index,
                                                int buffer_bytes) override {
    // Zeroed, and one character longer than the length given to the call (which is in
    // bytes), so that whatever the call leaves there is a terminated text.
    std::vector<wchar_t> text(static_cast<std::size_t>(buffer_bytes) / sizeof(wchar_t) + 1, 0);
    // For buffer_bytes 254 the vector holds 128 characters and the call is given 254 bytes, so
    // text[127] stays outside what it may write.
    const ULONG bytes = static_cast<ULONG>((text.size() - 1) * sizeof(wchar_t));
    BOOLEAN ok = FALSE;
    switch (which) {
      case HidString::kSerialNumber:
        ok = ::HidD_GetSerialNumberString(file_.get(), text.data(), bytes);
        break;
      case HidString::kProduct:
        ok = ::HidD_GetProductString(file_.get(), text.data(), bytes);
        break;
      case HidString::kIndexed:
        ok = ::HidD_GetIndexedString(file_.get(), static_cast<ULONG>(index), text.data(), bytes);
        break;
    }
    if (!ok) return std::nullopt;
    text.back() = L'\0';
    return std::wstring(text.data());
  }

  HidRead read_input(std::uint8_t* buffer, int length) override {
    if (!io_done_ || !interrupted_ || length < 1) return {HidRead::kFailed, 0};
    // Nothing resets interrupted_, so after one interrupt every later read returns kInterrupted
    // without touching the device.
    if (::WaitForSingleObject(interrupted_.get(), 0) == WAIT_OBJECT_0) {
      return {HidRead::kInterrupted, 0};
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = io_done_.get();
    ::ResetEvent(io_done_.get());
    DWORD count = 0;
    if (::ReadFile(file_.get(), buffer, static_cast<DWORD>(length), &count, &overlapped)) {
      return {HidRead::kDone, static_cast<int>(count)};
    }
    if (::GetLastError() != ERROR_IO_PENDING) return {HidRead::kFailed, 0};
    const HANDLE waits[2] = {io_done_.get(), interrupted_.get()};
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // Any wake other than the read's own event (the interrupt, or a failed wait) cancels just this
    // read.
    if (woke != WAIT_OBJECT_0) ::CancelIoEx(file_.get(), &overlapped);
    // Waits for the read to finish, cancelled or not, and takes the count of a completed one.
    const BOOL done = ::GetOverlappedResult(file_.get(), &overlapped, &count, TRUE);
    // A read that completed despite an interrupt still returns its data; otherwise a failure after
    // the read's own event is kFailed and anything else counts as interrupted.
    if (done) return {HidRead::kDone, static_cast<int>(count)};
    return {woke == WAIT_OBJECT_0 ? HidRead::kFailed : HidRead::kInterrupted, 0};
  }

  void interrupt() override {
    if (interrupted_) ::SetEvent(interrupted_.get());
  }

 private:
  winfx::UniqueFile file_;
  winfx::UniqueHandle io_done_;
  winfx::UniqueHandle interrupted_;
};

}  // namespace

bool Win32HidAccess::enumerate(std::vector<std::wstring>* paths) {
  paths->clear();
  GUID hid_class{};
  ::HidD_GetHidGuid(&hid_class);
  UniqueDevInfo list(
      ::SetupDiGetClassDevsW(&hid_class, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!list) return false;
  // The list is destroyed on every way out; an enumeration error other than the end of the
  // list ends the walk like the end does.
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!::SetupDiEnumDeviceInterfaces(list.get(), nullptr, &hid_class, index, &data)) break;
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailW(list.get(), &data, nullptr, 0, &required, nullptr);
    // The first call only reports the size needed; an entry needing less than the fixed header is
    // skipped.
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    // Backed by 64-bit words for alignment and rounded up: required 162 gives 162/8+1 = 21 words,
    // 168 bytes.
    std::vector<std::uint64_t> storage(required / sizeof(std::uint64_t) + 1, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(list.get(), &data, detail, required, nullptr,
                                            nullptr)) {
      continue;
    }
    paths->emplace_back(detail->DevicePath);
  }
  return true;
}

std::unique_ptr<HidDevice> Win32HidAccess::open(const std::wstring& path, HidOpenMode mode) {
  if (path.empty()) return nullptr;
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.bInheritHandle = TRUE;
  // Only kRead asks for read access; the overlapped flag is what read_input's overlapped reads
  // rely on.
  winfx::UniqueFile file(::CreateFileW(path.c_str(), mode == HidOpenMode::kRead ? GENERIC_READ : 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING,
                                       FILE_FLAG_OVERLAPPED, nullptr));
  if (!file) return nullptr;
  return std::make_unique<Win32HidDevice>(std::move(file));
}

std::wstring Win32HidAccess::decode_ansi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int needed = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), size, nullptr, 0);
  // When the thread's ANSI code page cannot size the conversion, the base class's decoding is used
  // instead.
  if (needed <= 0) return HidAccess::decode_ansi(bytes);
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), size, out.data(), needed);
  return out;
}

// Negative durations sleep 0 ms.
void Win32Clock::sleep_ms(int ms) {
  ::Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0);
}

std::uint64_t Win32Clock::unix_seconds() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ull;  // 100 ns since 1601
  // Times before 1970 give 0; otherwise whole seconds with the remainder dropped, e.g. the epoch
  // plus 25,000,000 ticks is 2 s.
  return ticks < kUnixEpochTicks ? 0 : (ticks - kUnixEpochTicks) / 10000000ull;
}

std::uint64_t Win32Clock::elapsed_ms() {
  // Milliseconds since system start, unaffected by changes to the wall clock.
  return ::GetTickCount64();
}

bool Win32WindowPoster::post(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
  // PostMessageW queues the message and returns without waiting for the window; false only when
  // the post itself fails.
  return ::PostMessageW(reinterpret_cast<HWND>(window), message, static_cast<WPARAM>(wparam),
                        static_cast<LPARAM>(lparam)) != FALSE;
}

}  // namespace qz::device::win32

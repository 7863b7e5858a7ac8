// The narrow seams the device link is written against: HID access, a clock, and a window
// that receives the input reader's messages. The Win32 backend lives in device/win32/; the
// tests run the same code against a simulated mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::device {

enum class HidOpenMode {
  kNoAccess,  // neither read nor write: enough for feature reports and string descriptors
  kRead,      // for reading input reports
};

enum class HidString { kSerialNumber, kProduct, kIndexed };

struct HidCaps {
  int feature_length = 0;  // feature report length in bytes, report id included
  int input_length = 0;    // input report length in bytes, report id included
};

struct HidRead {
  enum Status { kDone, kInterrupted, kFailed };
  Status status = kFailed;
  int count = 0;  // bytes delivered by a completed read
};

// One open HID interface. Destroying it closes the interface; a read still pending then is
// cancelled and finished before the destructor returns.
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  virtual std::optional<HidCaps> caps() = 0;
  virtual bool get_feature(std::uint8_t* report, int length) = 0;
  virtual bool set_feature(const std::uint8_t* report, int length) = 0;
  // `buffer_bytes` is the size of the buffer the text is read into, in bytes.
  virtual std::optional<std::wstring> string_descriptor(HidString which, int index,
                                                        int buffer_bytes) = 0;
  // Blocks until one input report has arrived, the device fails, or interrupt() is called.
  virtual HidRead read_input(std::uint8_t* buffer, int length) = 0;
  // Safe from any thread, and sticky: a read that has not started yet ends at once as well.
  virtual void interrupt() = 0;
};

class HidAccess {
 public:
  virtual ~HidAccess() = default;

  // Paths of the present HID interfaces, in enumeration order. False when no list exists.
  virtual bool enumerate(std::vector<std::wstring>* paths) = 0;
  virtual std::unique_ptr<HidDevice> open(const std::wstring& path, HidOpenMode mode) = 0;
  // Single-byte device text to wide text. The default maps each byte to the same code point;
  // the Win32 backend uses the thread's ANSI code page.
  virtual std::wstring decode_ansi(std::string_view bytes);
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void sleep_ms(int ms) = 0;
  virtual std::uint64_t unix_seconds() = 0;  // seconds since 1970-01-01 UTC
  virtual std::uint64_t elapsed_ms() = 0;    // a steady count of milliseconds, for bounds
};

using WindowHandle = std::uintptr_t;

// A thread-safe post to a window's message queue.
class WindowPoster {
 public:
  virtual ~WindowPoster() = default;
  virtual bool post(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                    std::intptr_t lparam) = 0;
};

}  // namespace qz::device

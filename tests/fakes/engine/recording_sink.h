// An input sink that records every synthetic record, and what those records leave held down.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/injection.h"

namespace qz::fakes {

class RecordingSink final : public InputSink {
 public:
  void Send(const InputRecord& record) override;

  std::vector<InputRecord> Records() const;
  void Clear();

  // Checks the records in order: every key and mouse button goes down only while up and up only
  // while down. Returns the first fault ("" when none) and, in `held`, what is down at the end.
  struct Balance {
    std::string fault;
    std::vector<std::string> held;
    std::map<std::string, int> presses;  // by key or button name
  };
  Balance Check() const;

 private:
  mutable std::mutex mutex_;
  std::vector<InputRecord> records_;
};

// "key vk=.. scan=.. ext" or "mouse left" / "mouse x1"...: the identity of what a record
// presses or releases, and whether it is a press.
std::string ControlOf(const InputRecord& record, bool* down);

}  // namespace qz::fakes

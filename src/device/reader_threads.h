// One thread per served slot that reads the slot's vendor input reports, one after another,
// while the slot's reader state is "running".
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "device/gmlib.h"

namespace qz::device {

// The protocol with gmlib's reader states: serve() marks a slot running (1) only when it
// has a thread for it; the thread reads while the state is 1, answers a stop request (2)
// with stopped (3) and ends. A reader with nothing to read (no path, or the path cannot be
// opened) ends by itself and leaves its slot idle (0), so a slot is never marked running
// without a thread behind it. Destroy this before the gmlib it serves.
class ReaderThreads : public ReaderHost {
 public:
  explicit ReaderThreads(gmlib& lib) : lib_(lib) {}
  ~ReaderThreads() override;
  ReaderThreads(const ReaderThreads&) = delete;
  ReaderThreads& operator=(const ReaderThreads&) = delete;

  bool serve(int slot) override;
  // True while a thread for the slot has not ended.
  bool serving(int slot) const;

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{true};
  };
  void run(int slot);

  gmlib& lib_;
  mutable std::mutex mutex_;
  std::array<Worker, kSlots> workers_;
};

}  // namespace qz::device

/*
 * Runs one reading thread per slot under gmlib's reader-state handshake: serve() joins a finished
 * thread, marks the slot running and starts run(), which reads reports until the state leaves
 * running or a read returns 0. The destructor requests stops, interrupts pending reads, then
 * joins.
 */
#include "device/reader_threads.h"

namespace qz::device {

bool ReaderThreads::serve(int slot) {
  if (slot < 0 || slot >= kSlots) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  Worker& worker = workers_[slot];
  if (worker.thread.joinable()) {
    // A reader that was given up on may still be stuck in its read: it keeps the slot.
    if (!worker.done.load(std::memory_order_acquire)) return false;
    // A joinable std::thread must be joined before it is reassigned, or assignment terminates the
    // program.
    worker.thread.join();
  }
  worker.done.store(false, std::memory_order_release);
  // Set before the thread starts, so run() never finds the slot idle on its first check.
  lib_.set_reader_state(slot, kReaderRunning);
  worker.thread = std::thread([this, slot] { run(slot); });
  return true;
}

bool ReaderThreads::serving(int slot) const {
  if (slot < 0 || slot >= kSlots) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  return workers_[slot].thread.joinable() && !workers_[slot].done.load(std::memory_order_acquire);
}

void ReaderThreads::run(int slot) {
  for (;;) {
    const int state = lib_.reader_state(slot);
    if (state == kReaderStopRequested) {
      lib_.change_reader_state(slot, kReaderStopRequested, kReaderStopped);
      break;
    }
    if (state != kReaderRunning) break;
    if (lib_.read_input_report(slot) == 0) {
      // This fails only when re-arm asked for a stop meanwhile; answering stopped ends its wait
      // early.
      if (!lib_.change_reader_state(slot, kReaderRunning, kReaderIdle)) {
        lib_.change_reader_state(slot, kReaderStopRequested, kReaderStopped);
      }
      break;
    }
  }
  workers_[slot].done.store(true, std::memory_order_release);
}

ReaderThreads::~ReaderThreads() {
  std::lock_guard<std::mutex> hold(mutex_);
  for (int s = 0; s < kSlots; ++s) {
    if (workers_[s].thread.joinable())
      lib_.change_reader_state(s, kReaderRunning, kReaderStopRequested);
  }
  lib_.stop_readers();
  for (int s = 0; s < kSlots; ++s) {
    if (workers_[s].thread.joinable()) workers_[s].thread.join();
  }
}

}  // namespace qz::device

/*
 * Each request pulses, pauses kRequestRepeatMs, then checks for its effect, repeating until the
 * effect appears, the copy is gone or bound_ms has passed.
 */
#include "app/instance_request.h"

namespace qz {

RequestOutcome RequestShow(RunningCopy& copy, std::uint32_t bound_ms) {
  if (!copy.Present()) return RequestOutcome::kNoRunningCopy;
  copy.AllowForeground();
  const std::uint32_t start = copy.NowMs();
  for (;;) {
    copy.PulseShow();
    copy.PauseMs(kRequestRepeatMs);
    // The window is checked before presence, so a shown window counts as done.
    if (copy.WindowShown()) return RequestOutcome::kDone;
    if (!copy.Present()) return RequestOutcome::kNoRunningCopy;
    // Unsigned subtraction keeps the elapsed time right even if NowMs wraps.
    if (copy.NowMs() - start >= bound_ms) return RequestOutcome::kTimedOut;
  }
}

RequestOutcome RequestClose(RunningCopy& copy, std::uint32_t bound_ms) {
  if (!copy.Present()) return RequestOutcome::kNoRunningCopy;
  const std::uint32_t start = copy.NowMs();
  for (;;) {
    copy.PulseClose();
    copy.PauseMs(kRequestRepeatMs);
    if (!copy.Present()) return RequestOutcome::kDone;
    if (copy.NowMs() - start >= bound_ms) return RequestOutcome::kTimedOut;
  }
}

}  // namespace qz

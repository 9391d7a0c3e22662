// Work of the core that the calling thread waits for while it keeps its
// ProgressReport polled: the work runs on a worker thread of its own, the
// calling thread polls about every 20 ms (so the program's windows stay
// alive and the progress window can offer Cancel), and a cancel is passed to
// the work as a flag it may look at between its steps.
#pragma once

#include <atomic>
#include <functional>

class ProgressReport;

// What the work and the waiting thread share.
struct PolledWork {
  // Set once a poll asked to cancel. Work that can stop part way looks at
  // it and leaves what it works on as it was; other work runs to its end.
  std::atomic<bool> cancelled{false};
  // The work's own estimate of how far it got, 0 ... 100.
  std::atomic<int> percent{0};
};

// Runs `work` on a worker thread and polls `progress` with its percentage
// until it ends; without a progress report the work runs on the calling
// thread. Returns false when a poll asked to cancel (the work has ended
// either way when this returns).
bool RunPolled(ProgressReport* progress, const std::function<void(PolledWork&)>& work);

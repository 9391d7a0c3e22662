// The worker thread and the polling loop (see the header).
#include "core/model/polled_work.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/model/progress_report.h"

bool RunPolled(ProgressReport* progress, const std::function<void(PolledWork&)>& work) {
  PolledWork shared;
  if (progress == nullptr) {
    work(shared);
    return true;
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread worker([&] {
    work(shared);
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    ended.notify_one();
  });
  bool goOn = true;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; })) break;
    }
    // Work that cannot stop part way still gets its polls, so that the
    // caller's windows stay alive until it ends.
    if (!progress->Poll(shared.percent.load(std::memory_order_relaxed)) && goOn) {
      goOn = false;
      shared.cancelled.store(true, std::memory_order_relaxed);
    }
  }
  worker.join();
  return goOn;
}

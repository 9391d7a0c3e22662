// Work run on a worker while the calling thread polls: where it runs, what
// the polls see, and what a cancel does.
#include "core/model/polled_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/model/progress_report.h"

namespace {

// Cancels at poll number `cancelAt`; records each percentage it is shown.
class CountingProgress final : public ProgressReport {
 public:
  explicit CountingProgress(int cancelAt) : m_cancelAt(cancelAt) {}
  bool Poll(int percent) override {
    percents.push_back(percent);
    return ++polls < m_cancelAt;
  }
  std::vector<int> percents;  // read after the run only
  std::atomic<int> polls{0};  // the work may watch this one

 private:
  int m_cancelAt;
};

TEST(RunPolled, WithoutAProgressTheWorkRunsHereAndAlwaysGoesOn) {
  std::thread::id ranOn;
  EXPECT_TRUE(RunPolled(nullptr, [&](PolledWork&) { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunPolled, PollsSeeTheWorksPercentAndACancelReachesTheWork) {
  // Work that reports 40 % and then waits for the cancel
  CountingProgress progress(3);
  std::thread::id ranOn;
  bool sawCancel = false;
  const bool goOn = RunPolled(&progress, [&](PolledWork& work) {
    ranOn = std::this_thread::get_id();
    work.percent = 40;
    while (!work.cancelled.load()) std::this_thread::yield();
    sawCancel = true;
  });
  EXPECT_FALSE(goOn);
  EXPECT_TRUE(sawCancel);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  ASSERT_GE(progress.percents.size(), 3u);
  EXPECT_EQ(progress.percents.back(), 40);
}

TEST(RunPolled, WorkThatCannotStopIsStillPolledUntilItEnds) {
  // The cancel comes at the first poll; the work ignores it for a while
  CountingProgress progress(1);
  const bool goOn = RunPolled(&progress, [&](PolledWork&) {
    while (progress.polls.load() < 4) std::this_thread::yield();
  });
  EXPECT_FALSE(goOn);
  EXPECT_GE(progress.percents.size(), 4u);
}

}  // namespace

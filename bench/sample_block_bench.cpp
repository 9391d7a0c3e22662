// What a fresh 256 MiB sample block costs to fill, by where it lives: a
// plain new[] block (fresh 4 KiB pages, each faulted in on first touch), a
// mapped block (2 MiB-aligned, advised for huge pages) and a file-backed
// one (shared mapping of an unlinked file in the temporary folder). Each is
// filled twice over: by memset, and by read(2) from a file in the page cache
// as opening a sound does. The baseline is a memcpy of the same bytes
// between two warm blocks in the same run: what the fill would cost if
// faulting in the pages were free. Allocation and fill are timed; the
// release is not.
// Run: build/bench/sample_block_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/model/sample_block.h"
#include "ratio_reporter.h"

namespace {

constexpr uint64_t kBytes = uint64_t{256} << 20;

enum Source : int64_t { kNewArray = 0, kMapped = 1, kFileBacked = 2 };

SampleData FreshBlock(int64_t source) {
  switch (source) {
    case kNewArray: return SampleData(new (std::nothrow) uint8_t[kBytes]);
    case kMapped: SetSampleBackingForTests(SampleBacking::kMapped); break;
    default: SetSampleBackingForTests(SampleBacking::kFile); break;
  }
  SampleData block = AllocateSamples(kBytes);
  SetSampleBackingForTests(std::nullopt);
  return block;
}

// A 256 MiB file of non-zero bytes in the temporary folder, read once so
// that it sits in the page cache; unlinked at once, open for the run.
int SourceFile() {
  static const int fd = [] {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                       "/sample_block_bench-XXXXXX";
    const int file = ::mkstemp(name.data());
    if (file < 0) return -1;
    ::unlink(name.c_str());
    auto chunk = std::make_unique<uint8_t[]>(1 << 20);
    for (int i = 0; i < (1 << 20); ++i) chunk[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    for (uint64_t written = 0; written < kBytes; written += 1 << 20) {
      if (::write(file, chunk.get(), 1 << 20) != (1 << 20)) return -1;
    }
    for (uint64_t read = 0; read < kBytes; read += 1 << 20) {
      if (::pread(file, chunk.get(), 1 << 20, static_cast<off_t>(read)) != (1 << 20)) return -1;
    }
    return file;
  }();
  return fd;
}

bool ReadWhole(int fd, uint8_t* into) {
  uint64_t done = 0;
  while (done < kBytes) {
    const ssize_t n = ::pread(fd, into + done, kBytes - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

void BM_Fill(benchmark::State& state) {
  for (auto _ : state) {
    SampleData block = FreshBlock(state.range(0));
    if (!block) {
      state.SkipWithError("no block");
      break;
    }
    std::memset(block.get(), 0x5A, kBytes);
    benchmark::ClobberMemory();
    state.PauseTiming();
    block.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Fill)
    ->Arg(kNewArray)
    ->Arg(kMapped)
    ->Arg(kFileBacked)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_Read(benchmark::State& state) {
  const int fd = SourceFile();
  if (fd < 0) {
    state.SkipWithError("no source file");
    return;
  }
  for (auto _ : state) {
    SampleData block = FreshBlock(state.range(0));
    if (!block || !ReadWhole(fd, block.get())) {
      state.SkipWithError("no block, or the read failed");
      break;
    }
    benchmark::ClobberMemory();
    state.PauseTiming();
    block.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Read)
    ->Arg(kNewArray)
    ->Arg(kMapped)
    ->Arg(kFileBacked)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The same bytes between two blocks whose pages are all in place.
void BM_MemcpyWarm(benchmark::State& state) {
  auto from = std::make_unique<uint8_t[]>(kBytes);
  auto to = std::make_unique<uint8_t[]>(kBytes);
  std::memset(from.get(), 1, kBytes);
  std::memset(to.get(), 2, kBytes);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string warm = "BM_MemcpyWarm";
  reporter.PrintRatio("memset into fresh new[] / memcpy between warm blocks", "BM_Fill/0", warm);
  reporter.PrintRatio("memset into fresh mapped block / memcpy between warm blocks", "BM_Fill/1", warm);
  reporter.PrintRatio("memset into fresh file-backed block / memcpy between warm blocks", "BM_Fill/2", warm);
  reporter.PrintRatio("read(2) into fresh new[] / memcpy between warm blocks", "BM_Read/0", warm);
  reporter.PrintRatio("read(2) into fresh mapped block / memcpy between warm blocks", "BM_Read/1", warm);
  reporter.PrintRatio("read(2) into fresh file-backed block / memcpy between warm blocks", "BM_Read/2", warm);
  reporter.PrintRatio("memset: new[] / mapped", "BM_Fill/0", "BM_Fill/1");
  reporter.PrintRatio("read(2): new[] / mapped", "BM_Read/0", "BM_Read/1");
  benchmark::Shutdown();
  return 0;
}

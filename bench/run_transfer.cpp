// Where the time of one move goes, on the host machine: the five-stage name
// probe (against destination folders of growing size), the rename, and the
// block copy of a mail-sized file with and without the flush to stable
// storage before the source is deleted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/console.h"
#include "dos/dos_wrapper.h"
#include "dos/host/host_dos.h"
#include "dos/video_memory.h"
#include "fail/step_check.h"
#include "files/file_layer.h"
#include "transfer/block_copy.h"
#include "transfer/findout.h"

namespace {

// Prices three steps of a file move on the host's real file system: the destination name probe,
// the rename and the block copy. Each benchmark makes its own temporary tree, whose subfolders c
// and d serve as drives C: and D:, and lays a host machine and a file layer over it. The tree is
// declared first so that it is destroyed last, after the machine working in it. Preparation stays
// before the timed loop or runs while the clock is paused.
class Tree {
 public:
  Tree() {
    char tmpl[] = "/tmp/tw_bench.XXXXXX";
    root_ = std::filesystem::canonical(mkdtemp(tmpl)).string();
    std::filesystem::create_directories(root_ + "/c");
    std::filesystem::create_directories(root_ + "/d");
  }
  ~Tree() { std::filesystem::remove_all(root_); }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  // The .OLD ending keeps these files clear of the .MSG names the benchmarks use, so they only
  // make the folder bigger. A count of 0 adds nothing.
  void Fill(const std::string& rel, int count) const {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "/%08X.OLD", i);
      std::ofstream(Path(rel) + name) << "x";
    }
  }
  dos::host::HostConfig Config() const {
    dos::host::HostConfig c;
    c.drives = {{'C', Path("c")}, {'D', Path("d")}};
    c.working_directory = Path("c");
    return c;
  }

 private:
  std::string root_;
};

// A machine whose flush does nothing, to price the flush.
class NoCommit : public dos::DosWrapper {
 public:
  using DosWrapper::DosWrapper;
  dos::Status commit(dos::Handle) override { return dos::Status::Ok(); }
};

void BM_Findout(benchmark::State& state) {
  Tree tree;
  tree.Fill("d", static_cast<int>(state.range(0)));
  dos::host::HostDos host(tree.Config());
  files::FileLayer files(host);
  fail::NoStepCheck check;
  for (auto _ : state) {
    // FINDOUT takes D and TEMP by reference, so both are set afresh for each pass to start from
    // the same values.
    std::string D = "D:\\0000012A.MSG";
    int16_t TEMP = 0;
    transfer::FINDOUT(files, check, "D:", "0000012A.MSG", D, TEMP);
    benchmark::DoNotOptimize(D);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Findout)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Rename(benchmark::State& state) {
  Tree tree;
  // The extra files go into C:'s root only; the OUT folder holds nothing but the moved file.
  tree.Fill("c", static_cast<int>(state.range(0)));
  std::filesystem::create_directories(tree.Path("c/out"));
  std::ofstream(tree.Path("c/A.MSG")) << "mail";
  dos::host::HostDos host(tree.Config());
  files::FileLayer files(host);
  bool there = false;
  for (auto _ : state) {
    // Back and forth between the two folders.
    if (there) {
      files.RENAMEFILE("C:\\OUT\\A.MSG", "C:\\A.MSG");
    } else {
      files.RENAMEFILE("C:\\A.MSG", "C:\\OUT\\A.MSG");
    }
    there = !there;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rename)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

template <bool kCommit>
void BM_FileCopy(benchmark::State& state) {
  Tree tree;
  const std::string content(static_cast<size_t>(state.range(0)), 'm');
  dos::host::HostDos host(tree.Config());
  NoCommit no_commit(host);
  // The cast gives both arms of the conditional one common type, since HostDos and NoCommit do not
  // convert to each other.
  dos::Dos& dos = kCommit ? static_cast<dos::Dos&>(host) : no_commit;
  dos::MemoryVideo video;
  console::Console console(dos, video);
  console.OPENCONSOLE();
  files::FileLayer files(dos);
  fail::NoStepCheck check;
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass needs a source and no target. The unnamed stream closes at the end of its
    // statement, so the content is in the file before the timed copy starts. On the first pass
    // there is no target, and remove just returns false.
    std::ofstream(tree.Path("c/A.MSG"), std::ios::binary) << content;
    std::filesystem::remove(tree.Path("d/A.MSG"));
    state.ResumeTiming();
    transfer::FILECOPY(files, console, dos, check, "C:\\A.MSG", "D:\\A.MSG");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_FileCopy, true)
    ->Arg(11000)
    ->Unit(benchmark::kMicrosecond)
    ->Name("BM_FileCopy/flushed");
BENCHMARK_TEMPLATE(BM_FileCopy, false)
    ->Arg(11000)
    ->Unit(benchmark::kMicrosecond)
    ->Name("BM_FileCopy/unflushed");

}  // namespace

BENCHMARK_MAIN();

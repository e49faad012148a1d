// Opening a DOS name in a folder of 100 files and in one of 100,000 files,
// for a host file whose name is the DOS name itself and for one in small
// letters. The per-folder listing is read once, so both sizes should cost
// about the same.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dos/host/host_dos.h"

namespace {

struct Folder {
  std::string root;
  std::unique_ptr<dos::host::HostDos> dos;
};

std::string Name(int i, bool small) {
  char buf[16];
  std::snprintf(buf, sizeof buf, small ? "%08x.msg" : "%08X.MSG", i);
  return buf;
}

std::map<std::pair<int, bool>, Folder> folders;

Folder& Get(int files, bool small) {
  auto key = std::make_pair(files, small);
  auto it = folders.find(key);
  if (it != folders.end()) return it->second;
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tw-bench-XXXXXX";
  if (!::mkdtemp(tmpl.data())) std::abort();
  for (int i = 0; i < files; ++i) {
    int fd = ::open((tmpl + "/" + Name(i + 0xA00, small)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
  }
  dos::host::HostConfig config;
  config.drives['D'] = tmpl;
  config.working_directory = tmpl;
  Folder& f = folders[key];
  f.root = tmpl;
  f.dos = std::make_unique<dos::host::HostDos>(config);
  return f;
}

void BM_OpenName(benchmark::State& state) {
  int files = static_cast<int>(state.range(0));
  bool small = state.range(1) != 0;
  Folder& f = Get(files, small);
  std::string path = "D:\\" + Name(files / 2 + 0xA00, false);
  dos::Handle h = 0;
  if (!f.dos->open(path, dos::kRead, h).ok()) {
    state.SkipWithError("open failed");
    return;
  }
  f.dos->close(h);
  for (auto _ : state) {
    dos::Status s = f.dos->open(path, dos::kRead, h);
    benchmark::DoNotOptimize(s);
    f.dos->close(h);
  }
  state.SetLabel(small ? "host name in small letters" : "exact host name");
}

BENCHMARK(BM_OpenName)->Args({100, 0})->Args({100000, 0})->Args({100, 1})->Args({100000, 1});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [key, f] : folders) {
    f.dos.reset();
    std::error_code ec;
    std::filesystem::remove_all(f.root, ec);
  }
  return 0;
}

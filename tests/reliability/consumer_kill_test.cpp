// Exactly once when a consumer takes every mail the moment it appears. The
// fault build is killed before a machine call (or, on the fallback without
// a rename that never replaces, before a host call of the publish), the
// consumer goes on taking what appears, and later passes run until one ends
// well. Whatever was killed where, the consumer has received every mail
// whole, exactly once. The destination is an ext4 with a journal where the
// tests may mount one (a loop image), else the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "reliability/sweep_stride.h"
#include "reliability/sweep_tree.h"
#include "support/temp_drives.h"

namespace reliability {
namespace {

// Takes every visible file of the folder by rename into `taken`, as a mail
// system's delivery agent would, keeping what it took.
class Consumer {
 public:
  Consumer(std::string folder, std::string taken) : folder_(std::move(folder)), taken_(taken) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~Consumer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    Sweep();
  }
  // Every mail taken, by content: how many times.
  std::map<std::string, int> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void Loop() {
    while (!stop_) {
      Sweep();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  void Sweep() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".")) continue;
      const std::string to = taken_ + "/" + std::to_string(++count_) + "-" + name;
      if (::rename(entry.path().c_str(), to.c_str()) != 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      ++received_[tw_test::ReadFile(to)];
    }
  }

  std::string folder_;
  std::string taken_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, int> received_;
  int count_ = 0;
};

// An ext4 with a journal in a loop image at `at`, where root may mount one.
class Ext4 {
 public:
  Ext4(const std::string& image, const std::string& at) : at_(at) {
    if (::geteuid() != 0 || std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0) return;
    const std::string make = "truncate -s 64M '" + image + "' && mkfs.ext4 -q -F '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + at +
                             "' >/dev/null 2>&1";
    mounted_ = std::system(make.c_str()) == 0;
  }
  ~Ext4() {
    if (mounted_) (void)!std::system(("umount -l '" + at_ + "' >/dev/null 2>&1").c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

struct Case {
  const char* name;
  const char* base_faults;  // always in force
  const char* kill_kind;    // the calls killed before: a machine call or a host call
};

class ConsumerKill : public ::testing::TestWithParam<Case> {};

TEST_P(ConsumerKill, EveryMailReachesTheConsumerOnce) {
  const std::string binary = FaultsBinary();
  if (binary.empty()) GTEST_SKIP() << "no fault-injecting build of the program";
  const Case c = GetParam();
  const bool host = std::string(c.kill_kind) != "any";
  Tree tree;
  Ext4 ext4(tree.root() + "/d.img", tree.Folder('D'));
  Spool spool(Way::kCopy);
  const std::string base = c.base_faults;
  const std::string count_file = tree.root() + "/.count";
  const std::string count_env =
      std::string(host ? "TARNWICK_HOST_FAULT_COUNT=" : "TARNWICK_FAULT_COUNT=") + count_file;

  spool.Build(tree);
  tree.MakeDir("d/taken");
  const Outcome clean = spool.Run(tree, binary, {count_env, "TARNWICK_HOST_FAULTS=" + base});
  ASSERT_EQ(clean.exit_status, 0) << clean.out;
  const std::map<std::string, uint32_t> counts = ReadCounts(count_file);
  const uint32_t calls = counts.count(c.kill_kind) ? counts.at(c.kill_kind) : 0;
  ASSERT_GT(calls, 0u) << c.kill_kind;
  const uint32_t stride = host ? 1 : SweepStride() * 4;

  std::vector<std::string> failures;
  int points = 0;
  for (uint32_t n = 1; n <= calls; n += stride) {
    ++points;
    const std::string point = std::string(c.kill_kind) + "#" + std::to_string(n) + "=kill";
    spool.Build(tree);
    for (const auto& e : std::filesystem::directory_iterator(tree.Path("d"))) {
      if (e.path().filename() != "out") std::filesystem::remove_all(e.path());
    }
    tree.MakeDir("d/taken");
    // The taken name is the consumer's old mail, not one of this spool's.
    std::filesystem::remove(tree.Path("d/out/0000000D.MSG"));
    Consumer consumer(tree.Path("d/out"), tree.Path("d/taken"));
    const std::string faults =
        host ? "TARNWICK_HOST_FAULTS=" + (base.empty() ? "" : base + ",") + point
             : "TARNWICK_FAULTS=" + point;
    std::vector<std::string> env = {faults};
    if (!host) env.push_back("TARNWICK_HOST_FAULTS=" + base);
    spool.Run(tree, binary, env);
    bool done = false;
    for (int pass = 0; pass < 3 && !done; ++pass) {
      done = spool.Run(tree, binary, {"TARNWICK_HOST_FAULTS=" + base}).exit_status == 0;
    }
    consumer.Stop();
    if (!done) failures.push_back(point + ": no later pass ended well");
    const std::map<std::string, int> got = consumer.received();
    for (const auto& [name, original] : spool.originals) {
      const auto it = got.find(original.bytes);
      const int times = it == got.end() ? 0 : it->second;
      if (times != 1) {
        failures.push_back(point + ": " + name + " received " + std::to_string(times) + " times");
      }
    }
    for (const auto& [bytes, times] : got) {
      bool known = false;
      for (const auto& [name, original] : spool.originals) known = known || original.bytes == bytes;
      if (!known) failures.push_back(point + ": a partial or foreign mail received");
    }
  }
  std::string text;
  for (size_t i = 0; i < failures.size() && i < 40; ++i) text += "  " + failures[i] + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " problems in " << points << " kills"
                                << (ext4.mounted() ? " (ext4 with a journal)" : "") << ":\n"
                                << text;
}

INSTANTIATE_TEST_SUITE_P(Kills, ConsumerKill,
                         ::testing::Values(Case{"AnyCall", "", "any"},
                                           Case{"PublishByLinkAndUnlink", "rename=EINVAL", "link"},
                                           Case{"UnlinkOfTheFallback", "rename=EINVAL", "unlink"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace reliability

// Producers still at work while the program runs: a source appended to,
// rewritten in place, renamed over or cut short during its copy, and an
// empty file that another process is writing under a mail's name in the
// destination. Whoever wins the race, nothing is lost and nothing mixed: the
// run moves the file whole, or stops or leaves it for the next run, and
// after a clean next run every version that the source's name last held is
// in the destination once, whole, beside at most one whole copy of what it
// held before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/spool.h"

namespace e2e {
namespace {

constexpr int64_t kBase = 1700000000;
constexpr size_t kBlock = 11766;
constexpr size_t kBigSize = 300 * kBlock + 17;  // many blocks: the copy takes a while
const char* const kBig = "00000200.MSG";

bool WriteAllAt(int fd, const std::string& bytes, off_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 4096),
                               at + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens the source for writing as a producer would. An open whose name was
// looked up just before the program's delete completes on a file no name
// holds any more (the lease it breaks is broken only then): the source was
// gone already, so the producer came too late, and -1 says so.
int OpenSource(const std::string& source, int flags) {
  const int fd = ::open(source.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What a producer does to the source at its moment, and what the source's
// name holds once it has done it. Each returns false when it could not act
// (the source was gone already: the program won).
struct Producer {
  const char* name;
  bool (*act)(const std::string& source, const std::string& spare);
  std::string (*after)(const std::string& original);
};

const std::string kTail = Pattern(5000, 99);

const Producer kProducers[] = {
    {"Appends",
     [](const std::string& source, const std::string&) {
       const int fd = OpenSource(source, O_WRONLY | O_APPEND);
       if (fd < 0) return false;
       const bool ok =
           ::write(fd, kTail.data(), kTail.size()) == static_cast<ssize_t>(kTail.size());
       ::close(fd);
       return ok;
     },
     [](const std::string& original) { return original + kTail; }},
    {"RewritesInPlace",
     [](const std::string& source, const std::string&) {
       const int fd = OpenSource(source, O_WRONLY);
       if (fd < 0) return false;
       const bool ok = WriteAllAt(fd, Pattern(kBigSize, 77), 0);
       ::close(fd);
       return ok;
     },
     [](const std::string&) { return Pattern(kBigSize, 77); }},
    {"RenamesOver",
     [](const std::string& source, const std::string& spare) {
       tw_test::WriteFile(spare, Pattern(kBigSize / 2, 55));
       return ::rename(spare.c_str(), source.c_str()) == 0;
     },
     [](const std::string&) { return Pattern(kBigSize / 2, 55); }},
    {"CutsShort",
     [](const std::string& source, const std::string&) {
       const int fd = OpenSource(source, O_WRONLY);
       if (fd < 0) return false;
       const bool ok = ::ftruncate(fd, static_cast<off_t>(kBigSize / 3)) == 0;
       ::close(fd);
       return ok;
     },
     [](const std::string& original) { return original.substr(0, kBigSize / 3); }},
};

// When the producer acts: at the copy's first read of the source, a good
// way into it, or when the program lets the source go (which it holds until
// its delete, so that the producer comes too late, or renames a new file in).
struct Moment {
  const char* name;
  uint32_t mask;
  int nth;  // the nth such event (the host may merge some: "at least")
};
const Moment kMoments[] = {
    {"AtTheFirstRead", IN_ACCESS, 1},
    {"IntoTheCopy", IN_ACCESS, 40},
    {"AtTheLastClose", IN_CLOSE_NOWRITE, 1},
};

// Waits on its own thread for the moment and then acts, once.
class ProducerThread {
 public:
  ProducerThread(const std::string& folder, const std::string& name, const Moment& moment,
                 const Producer& producer, std::string spare)
      : notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(notify_, folder.c_str(), moment.mask);
    thread_ = std::thread([=, this] {
      int seen = 0;
      while (!stop_ && !acted_) {
        pollfd p{notify_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        alignas(inotify_event) char buf[16384];
        const ssize_t n = ::read(notify_, buf, sizeof buf);
        for (ssize_t at = 0; at < n && !acted_;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          if (event->len == 0 || name != event->name) continue;
          if (++seen >= moment.nth) {
            acted_ = true;
            done_ = producer.act(folder + "/" + name, spare);
          }
        }
      }
    });
  }
  ~ProducerThread() {
    Stop();
    ::close(notify_);
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool done() const { return done_; }

 private:
  int notify_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> acted_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct Case {
  const Producer* producer;
  const Moment* moment;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Producer& p : kProducers) {
    for (const Moment& m : kMoments) cases.push_back({&p, &m});
  }
  return cases;
}

class LiveProducer : public ::testing::TestWithParam<Case> {};

TEST_P(LiveProducer, NothingLostNothingMixedWhoeverWins) {
  const Producer& producer = *GetParam().producer;
  Spool spool;
  spool.MakeDir("c/in");
  spool.MakeDir("d/out");
  // Small mails before and after the big one, which another process is
  // still at.
  std::map<std::string, std::string> small;
  for (int i = 0; i < 6; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.MSG", 0x100 + i);
    small[name] = Pattern(100 + static_cast<size_t>(i) * 3000, static_cast<uint32_t>(i + 1));
    spool.Write(std::string("c/in/") + name, small[name], kBase + (i < 3 ? i : 10 + i));
  }
  const std::string original = Pattern(kBigSize, 7);
  spool.Write(std::string("c/in/") + kBig, original, kBase + 5);

  bool acted = false;
  {
    ProducerThread thread(spool.Path("c/in"), kBig, *GetParam().moment, producer,
                          spool.Path("c/spare.tmp"));
    const Result first = spool.Run({"C:\\IN", "D:\\OUT", "0"});
    thread.Stop();
    acted = thread.done();
    EXPECT_TRUE(first.exit_status == 0 || first.exit_status == 255) << first.out;
    RecordProperty("first_run", first.exit_status == 0 ? "moved everything" : "stopped");
    RecordProperty("producer", acted ? "acted" : "came too late");
  }
  const std::string last = acted ? producer.after(original) : original;
  // A clean run takes what was left.
  const Result second = spool.Run({"C:\\IN", "D:\\OUT", "0"});
  ASSERT_EQ(second.exit_status, 0) << second.out;
  EXPECT_TRUE(spool.List("c/in").empty());

  int last_copies = 0;
  int original_copies = 0;
  std::map<std::string, int> small_copies;
  for (const std::string& name : spool.List("d/out")) {
    SCOPED_TRACE(name);
    const std::string bytes = spool.Read("d/out/" + name);
    auto mail = small.find(name);
    if (mail != small.end() && bytes == mail->second) {
      ++small_copies[name];
    } else if (bytes == last) {
      ++last_copies;
    } else if (bytes == original) {
      ++original_copies;
    } else {
      ADD_FAILURE() << "a file in the destination that the source never held: " << bytes.size()
                    << " bytes";
    }
  }
  EXPECT_EQ(last_copies, 1) << (acted ? "the producer acted" : "the program won");
  EXPECT_LE(original_copies, last == original ? 0 : 1);
  for (const auto& [name, bytes] : small) EXPECT_EQ(small_copies[name], 1) << name;
}

INSTANTIATE_TEST_SUITE_P(Races, LiveProducer, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(info.param.producer->name) + info.param.moment->name;
});

// Another process has created an empty file under the mail's name in the
// destination and is still writing it: the probe does not delete it, nothing
// of it is replaced, and the mail is delivered under another name or stays.
TEST(LiveWriterInTheDestination, AnEmptyFileBeingWrittenIsNeitherDeletedNorReplaced) {
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "rename");
    Spool spool;
    spool.MakeDir("c/in");
    const std::string out = copy ? "d/out" : "c/out";
    spool.MakeDir(out);
    spool.Write("c/in/0000012A.MSG", "mail", kBase);
    const std::string theirs = spool.Path(out + "/0000012A.MSG");
    const int fd = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const Result r = spool.Run({"C:\\IN", copy ? "D:\\OUT" : "C:\\OUT", "0"});
    // Their file is still theirs: what they write now lands under its name.
    ASSERT_EQ(::write(fd, "theirs", 6), 6);
    ::close(fd);
    EXPECT_EQ(spool.Read(out + "/0000012A.MSG"), "theirs") << r.out;
    // The mail is somewhere, whole, once.
    int copies = spool.Exists("c/in/0000012A.MSG") ? 1 : 0;
    for (const std::string& name : spool.List(out)) {
      if (name != "0000012A.MSG" && spool.Read(out + "/" + name) == "mail") ++copies;
    }
    EXPECT_EQ(copies, 1) << r.out;
  }
}

}  // namespace
}  // namespace e2e

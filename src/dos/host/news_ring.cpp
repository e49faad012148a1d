#include "dos/host/news_ring.h"

#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace dos::host {
namespace {

// The completions' user data: the poll's own, and its removal's.
constexpr __u64 kPoll = 1;
constexpr __u64 kRemove = 2;
// Rounds of bringing in completions the kernel holds beyond a full ring.
constexpr int kFlushRounds = 8;

std::atomic<bool> allowed{true};

// Moves on in every child the process forks: the ring's mappings stay out
// of children (MADV_DONTFORK), and its completions are the parent's.
std::atomic<unsigned> forks{0};

void CountForks() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); });
  });
}

int Enter(int ring, unsigned submit, unsigned wait, unsigned flags) {
  long n;
  do {
    n = ::syscall(__NR_io_uring_enter, ring, submit, wait, flags, nullptr, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

unsigned LoadAcquire(const unsigned* at) { return __atomic_load_n(at, __ATOMIC_ACQUIRE); }
void StoreRelease(unsigned* at, unsigned value) { __atomic_store_n(at, value, __ATOMIC_RELEASE); }

}  // namespace

void NewsRing::Allow(bool allow) { allowed.store(allow); }

bool NewsRing::Mapping::Map(int ring, size_t bytes, long long offset) {
  void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring,
                     static_cast<off_t>(offset));
  if (map == MAP_FAILED) return false;
  at = map;
  size = bytes;
  // A child of the process (the watch's own end forks) holds no part of
  // the ring, and so cannot keep it, or the poll in it, alive.
  ::madvise(at, size, MADV_DONTFORK);
  return true;
}

void NewsRing::Mapping::Unmap() {
  if (at) ::munmap(at, size);
  at = nullptr;
  size = 0;
}

bool NewsRing::Open(int fd, unsigned entries) {
  if (ring_ >= 0 || !allowed.load()) return false;
  CountForks();
  forks_ = forks.load(std::memory_order_relaxed);
  // The completions are posted by the thread that armed the poll, as it
  // next goes back to its own code after the news came (task work, sent it
  // as a signal is): neither the cooperative nor the deferred modes, which
  // would hold them back until the thread next enters the ring.
  io_uring_params params{};
  params.flags = IORING_SETUP_CQSIZE;
  params.cq_entries = entries;
  const long ring = ::syscall(__NR_io_uring_setup, 2, &params);
  if (ring < 0) return false;
  ring_ = static_cast<int>(ring);
  fd_ = fd;
  const size_t sq_bytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
  const size_t cq_bytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  if (!sq_ring_.Map(ring_, sq_bytes, IORING_OFF_SQ_RING) ||
      !cq_ring_.Map(ring_, cq_bytes, IORING_OFF_CQ_RING) ||
      !sqes_.Map(ring_, params.sq_entries * sizeof(io_uring_sqe), IORING_OFF_SQES)) {
    ended_ = true;
    Close();
    return false;
  }
  char* sq = static_cast<char*>(sq_ring_.at);
  char* cq = static_cast<char*>(cq_ring_.at);
  sq_tail_ = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
  sq_flags_ = reinterpret_cast<unsigned*>(sq + params.sq_off.flags);
  sq_array_ = reinterpret_cast<unsigned*>(sq + params.sq_off.array);
  sq_mask_ = *reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
  cq_head_ = reinterpret_cast<unsigned*>(cq + params.cq_off.head);
  cq_tail_ = reinterpret_cast<unsigned*>(cq + params.cq_off.tail);
  cq_dropped_ = reinterpret_cast<unsigned*>(cq + params.cq_off.overflow);
  cq_mask_ = *reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
  cqes_ = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes);
  dropped_ = LoadAcquire(cq_dropped_);
  // A poll the host refuses (no multishot) ends at once.
  if (Arm()) Take(nullptr);
  if (ended_) {
    ended_ = true;
    Close();
    return false;
  }
  return true;
}

bool NewsRing::Submit(const io_uring_sqe& sqe) {
  const unsigned tail = *sq_tail_;
  const unsigned index = tail & sq_mask_;
  static_cast<io_uring_sqe*>(sqes_.at)[index] = sqe;
  sq_array_[index] = index;
  StoreRelease(sq_tail_, tail + 1);
  return Enter(ring_, 1, 0, 0) == 1;
}

bool NewsRing::Arm() {
  ended_ = true;
  io_uring_sqe sqe{};
  sqe.opcode = IORING_OP_POLL_ADD;
  sqe.fd = fd_;
  sqe.poll32_events = POLLIN;
  sqe.len = IORING_POLL_ADD_MULTI;
  sqe.user_data = kPoll;
  if (!Submit(sqe)) return false;
  ended_ = false;
  return true;
}

bool NewsRing::Take(int* removed) {
  const unsigned tail = LoadAcquire(cq_tail_);
  unsigned head = *cq_head_;
  if (head == tail) return false;
  for (; head != tail; ++head) {
    const io_uring_cqe& cqe = cqes_[head & cq_mask_];
    if (cqe.user_data == kPoll && !(cqe.flags & IORING_CQE_F_MORE)) ended_ = true;
    if (cqe.user_data == kRemove && removed) *removed = cqe.res;
  }
  StoreRelease(cq_head_, head);
  return true;
}

bool NewsRing::InOpener() const { return forks.load(std::memory_order_relaxed) == forks_; }

bool NewsRing::AnyNews() {
  if (ring_ < 0 || deaf_ || !InOpener()) return true;
  // An empty ring with nothing held beyond it: no news. (The kernel drops a
  // completion only where the ring is full or completions wait beyond it,
  // so none was dropped either.)
  if (LoadAcquire(cq_tail_) == *cq_head_ && !(LoadAcquire(sq_flags_) & IORING_SQ_CQ_OVERFLOW)) {
    return false;
  }
  return Heard();
}

bool NewsRing::Heard() {
  bool news = Take(nullptr);
  // Completions the full ring had no room for wait in the kernel: brought
  // in, they tell of news too (and may be the poll's end).
  for (int round = 0; round < kFlushRounds && (LoadAcquire(sq_flags_) & IORING_SQ_CQ_OVERFLOW);
       ++round) {
    news = true;
    Enter(ring_, 0, 0, IORING_ENTER_GETEVENTS);
    Take(nullptr);
  }
  // Completions the kernel could not keep at all: whether the poll still
  // stands is unknown, so the news is read every time from now on.
  if (LoadAcquire(cq_dropped_) != dropped_ || (LoadAcquire(sq_flags_) & IORING_SQ_CQ_OVERFLOW)) {
    deaf_ = true;
    return true;
  }
  // The poll ended (an error, a cancel, a full ring): armed again before
  // the caller reads, so whatever comes after that read is heard.
  if (ended_ && !Arm()) deaf_ = true;
  return news;
}

void NewsRing::EndPoll() {
  io_uring_sqe sqe{};
  sqe.opcode = IORING_OP_POLL_REMOVE;
  sqe.addr = kPoll;
  sqe.user_data = kRemove;
  if (!Submit(sqe)) return;
  // The removal is told at once; a poll it found tells its end as the
  // thread next runs its own work, which waiting in the ring does.
  constexpr int kNotYet = 1;
  int removed = kNotYet;
  for (;;) {
    Take(&removed);
    if (ended_) return;
    // Nothing found to end, or no removal at all: no end is coming.
    if (removed != kNotYet && removed != 0 && removed != -EALREADY) return;
    if (Enter(ring_, 0, 1, IORING_ENTER_GETEVENTS) < 0) return;
  }
}

void NewsRing::Close() {
  if (ring_ < 0) return;
  // The poll holds the polled file: it ends here, while the caller still
  // holds the file, and not later in some call of the thread's.
  // A child has no part of the ring but its descriptor.
  if (InOpener()) {
    if (!ended_ && !deaf_) EndPoll();
    sqes_.Unmap();
    cq_ring_.Unmap();
    sq_ring_.Unmap();
  }
  ::close(ring_);
  ring_ = -1;
  fd_ = -1;
  ended_ = false;
  deaf_ = false;
}

}  // namespace dos::host

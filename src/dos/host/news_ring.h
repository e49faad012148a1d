// Hears of news on a descriptor through io_uring: one multishot poll,
// armed once, whose completions land in a ring shared with the kernel. A
// look at the ring is a load, no system call and no signal.
//
// Whoever queues news wakes the poll, which hands its completion to the
// thread that armed it as task work, marked on that thread within the
// waking call and kicked as a signal is; the thread runs it before it goes
// back to its own code after any system call. So news another process
// queued before one of the thread's calls returned is in the ring when the
// thread next looks, as a pending signal would have been handled.
#pragma once

#include <linux/io_uring.h>

#include <cstddef>

namespace dos::host {

class NewsRing {
 public:
  NewsRing() = default;
  ~NewsRing() { Close(); }
  NewsRing(const NewsRing&) = delete;
  NewsRing& operator=(const NewsRing&) = delete;

  // Polls `fd` for input from now on, with a completion ring of `entries`.
  // False where the host gives no io_uring (or no multishot poll): nothing
  // is then held.
  bool Open(int fd, unsigned entries = 64);
  bool IsOpen() const { return ring_ >= 0; }
  // Whether `fd` may have had news since the last call. Only the thread
  // that opened the ring may ask; in a child of its process (which has no
  // part of the ring), or with no ring open, it is always true. True as well when the poll ended
  // (it is armed again first, so a drain after this misses nothing) or when the kernel lost
  // completions (from then on every call says true).
  bool AnyNews();
  // Ends the poll, waits for its end to be told (so the kernel holds `fd`
  // no longer), and lets the ring go.
  void Close();

  // Whether rings may be opened at all: false makes Open fail as on a host
  // without io_uring (for tests of the fallback).
  static void Allow(bool allow);

 private:
  struct Mapping {
    void* at = nullptr;
    size_t size = 0;
    bool Map(int ring, size_t bytes, long long offset);
    void Unmap();
  };
  // What the ring holds, taken: the poll armed again if it ended.
  bool Heard();
  bool Arm();
  void EndPoll();
  bool Submit(const io_uring_sqe& sqe);
  // Takes the completions in the ring; whether there were any. The result
  // of a removal among them goes to `removed` where given.
  bool Take(int* removed);

  // Whether this is the process that opened the ring, not a child of it.
  bool InOpener() const;

  int ring_ = -1;
  int fd_ = -1;
  unsigned forks_ = 0;  // the process's forks when the ring was opened
  Mapping sq_ring_, cq_ring_, sqes_;
  unsigned* sq_tail_ = nullptr;
  unsigned* sq_flags_ = nullptr;
  unsigned* sq_array_ = nullptr;
  unsigned sq_mask_ = 0;
  unsigned* cq_head_ = nullptr;
  unsigned* cq_tail_ = nullptr;
  unsigned* cq_dropped_ = nullptr;
  io_uring_cqe* cqes_ = nullptr;
  unsigned cq_mask_ = 0;
  unsigned dropped_ = 0;
  bool ended_ = false;  // the poll's last completion was taken
  bool deaf_ = false;   // completions were lost: news every time
};

}  // namespace dos::host

// Read leases: the host's answer to "is anyone writing this file?", without
// a scan of every process's open files. A read lease (F_SETLEASE, F_RDLCK)
// cannot be had while any process holds the file open for writing; once it
// is held, a process that opens the file for writing, or cuts it, waits
// until the lease is let go, and the holder is told by a signal. The
// machine's handler lets the lease go at once, whatever the program is doing
// (a paused run, a key wait), and marks it broken, so that the machine gives
// up the move of that file rather than delete a file someone is about to
// write.
#pragma once

namespace dos::host {

enum class Lease {
  kHeld,      // no other process writes the file; the lease is held now
  kWriter,    // a process holds the file open for writing
  kNoAnswer,  // the host cannot tell (a file of another owner without the
              // capability, a file system without leases)
};

// Tries to take a read lease on `fd`, a descriptor open for reading only.
// The break handler is put in place on the first call.
Lease TakeReadLease(int fd);

// The same for a descriptor that is closed right after, to see whether a
// process writes the file: the close lets the lease go, so the host is not
// told to name the descriptor when the lease breaks, and nothing is marked.
Lease TakeLeaseToAsk(int fd);

// Whether the lease held on `fd` was broken since it was taken; it has been
// let go then.
bool LeaseBroken(int fd);

// Lets the lease on `fd` go (before the machine writes through another
// descriptor of the same file, which would break its own lease).
void ReleaseLease(int fd);

// Keeps the break signal off the calling thread, for every thread but the
// one that takes leases. The signal goes to the whole process, and the kernel
// hands it to another thread when the main one is busy with a signal of its
// own; a handler running there beside the main thread could mark a
// descriptor that the main thread has meanwhile closed and opened again for
// another file, whose fresh lease would then seem broken.
void KeepBreakSignalOffThisThread();

}  // namespace dos::host

/* The floor of the copy path: the least a mover across file systems must do
   to keep its promises, in the same order. List the source folder, sort by
   date, then per file: read it into an unnamed file (O_TMPFILE) in the
   destination folder, keep its date, flush the body, give it its name with
   linkat (which never replaces a file), flush the folder, and only then
   delete the source. A failure at any step leaves the source in place.
     usage: floor_copy SRC_DIR DST_DIR [BLOCK [record]]
   BLOCK is the size of each read and write (65536; 11766 for the blocks of
   the DOS program). "record" adds the least a copy needs to be delivered
   exactly once whatever instant it is killed: before the publish, a record
   tying the copy to its source (an empty file whose name holds the source's
   device and inode) made durable with the folder; after the source's delete,
   its folder flushed, then the record removed. Ends with status 1 at the
   first file that fails. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_list.h"

static int fail(const char* name, const char* step) {
  fprintf(stderr, "%s: %s: %s\n", name, step, strerror(errno));
  return 1;
}

/* Writes all of buf, or returns -1. */
static int write_all(int fd, const char* buf, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, buf, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    buf += n;
    size -= (size_t)n;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    fprintf(stderr, "usage: %s SRC_DIR DST_DIR [BLOCK [record]]\n", argv[0]);
    return 2;
  }
  if (argc == 5 && strcmp(argv[4], "record") != 0) {
    fprintf(stderr, "usage: %s SRC_DIR DST_DIR [BLOCK [record]]\n", argv[0]);
    return 2;
  }
  const size_t block = argc >= 4 ? strtoul(argv[3], NULL, 10) : 65536;
  const int record = argc == 5;
  char* buf = malloc(block ? block : 1);
  const int src = open(argv[1], O_RDONLY | O_DIRECTORY);
  const int dst = open(argv[2], O_RDONLY | O_DIRECTORY);
  if (!buf || block == 0 || src < 0 || dst < 0) {
    perror("set up");
    return 1;
  }
  struct floor_entry* list;
  const long count = floor_list(src, &list);
  if (count < 0) {
    perror("list");
    return 1;
  }
  for (long i = 0; i < count; ++i) {
    const char* name = list[i].name;
    const int in = openat(src, name, O_RDONLY | O_NOFOLLOW);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) return fail(name, "open");
    const int out = openat(dst, ".", O_TMPFILE | O_WRONLY, 0644);
    if (out < 0) return fail(name, "O_TMPFILE");
    for (;;) {
      const ssize_t n = read(in, buf, block);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(name, "read");
      if (n == 0) break;
      if (write_all(out, buf, (size_t)n) != 0) return fail(name, "write");
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) return fail(name, "futimens");
    if (fsync(out) != 0) return fail(name, "fsync");
    char mark[96];
    if (record) {
      snprintf(mark, sizeof mark, ".rec.%llx.%llx", (unsigned long long)st.st_dev,
               (unsigned long long)st.st_ino);
      const int m = openat(dst, mark, O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (m < 0) return fail(name, "record");
      close(m);
      if (fsync(dst) != 0) return fail(name, "fsync record");
    }
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", out);
    if (linkat(AT_FDCWD, proc, dst, name, AT_SYMLINK_FOLLOW) != 0) return fail(name, "linkat");
    if (fsync(dst) != 0) return fail(name, "fsync folder");
    if (unlinkat(src, name, 0) != 0) return fail(name, "unlink");
    if (record) {
      if (fsync(src) != 0) return fail(name, "fsync source folder");
      if (unlinkat(dst, mark, 0) != 0) return fail(name, "remove record");
    }
    close(out);
    close(in);
  }
  return 0;
}

/* The floor of the rename path: what any mover with the same promises must do
   at least. List the source folder, sort by date, then per file take a read
   lease (no one else has it open for writing, and a writer that comes is held
   off until the move is done), rename it into the destination without
   replacing a file there, and let the lease go.
     usage: floor_rename SRC_DIR DST_DIR
   Ends with status 1 at the first file that cannot be moved. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "floor_list.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s SRC_DIR DST_DIR\n", argv[0]);
    return 2;
  }
  const int src = open(argv[1], O_RDONLY | O_DIRECTORY);
  const int dst = open(argv[2], O_RDONLY | O_DIRECTORY);
  if (src < 0 || dst < 0) {
    perror("open folder");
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
    const int fd = openat(src, name, O_RDONLY | O_NOFOLLOW);
    if (fd < 0 || fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
      fprintf(stderr, "%s: lease: %s\n", name, strerror(errno));
      return 1;
    }
    if (renameat2(src, name, dst, name, RENAME_NOREPLACE) != 0) {
      fprintf(stderr, "%s: rename: %s\n", name, strerror(errno));
      return 1;
    }
    fcntl(fd, F_SETLEASE, F_UNLCK);
    close(fd);
  }
  return 0;
}

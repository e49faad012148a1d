/* The listing both floors start from: the regular files of one folder, oldest
   first (equal dates by name), read with one fstatat per entry as a mover has
   to. Plain C, one header, so that each floor builds from a single cc call. */
#ifndef FLOOR_LIST_H
#define FLOOR_LIST_H

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct floor_entry {
  struct timespec mtime;
  char* name;
};

static int floor_by_date(const void* a, const void* b) {
  const struct floor_entry* x = a;
  const struct floor_entry* y = b;
  if (x->mtime.tv_sec != y->mtime.tv_sec) return x->mtime.tv_sec < y->mtime.tv_sec ? -1 : 1;
  if (x->mtime.tv_nsec != y->mtime.tv_nsec) return x->mtime.tv_nsec < y->mtime.tv_nsec ? -1 : 1;
  return strcmp(x->name, y->name);
}

/* Fills *out with the files of the folder open as dir_fd (which stays open),
   sorted; returns the count, or -1 with errno set. The names are one block
   each, freed with the array by the caller's exit. */
static long floor_list(int dir_fd, struct floor_entry** out) {
  int fd = dup(dir_fd);
  if (fd < 0) return -1;
  DIR* dir = fdopendir(fd);
  if (!dir) return -1;
  long count = 0, room = 1024;
  struct floor_entry* list = malloc((size_t)room * sizeof *list);
  if (!list) return -1;
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    if (count == room) {
      room *= 2;
      struct floor_entry* grown = realloc(list, (size_t)room * sizeof *list);
      if (!grown) return -1;
      list = grown;
    }
    list[count].mtime = st.st_mtim;
    list[count].name = strdup(e->d_name);
    if (!list[count].name) return -1;
    ++count;
  }
  closedir(dir);
  qsort(list, (size_t)count, sizeof *list, floor_by_date);
  *out = list;
  return count;
}

#endif

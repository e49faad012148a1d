// Makes a spool for the benchmarks: N mail-sized files (1 to 64 KB of random
// bytes) named 00000000.MSG upward, with modification times in a shuffled
// order, so that oldest first is not name order. With "big" in place of N,
// one file of 1 GiB. BYTES gives every file that one size instead.
//   usage: bench_run_spool DIR N|big [SEED [BYTES]]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::string& path, const std::vector<char>& pool, size_t size, size_t offset,
               time_t mtime) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const size_t chunk = std::min(size - done, pool.size() - offset);
    const ssize_t n = ::write(fd, pool.data() + offset, chunk);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
    offset = (offset + static_cast<size_t>(n)) % pool.size();
  }
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ::futimens(fd, times);
  return ::close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR N|big [SEED [BYTES]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const bool big = std::strcmp(argv[2], "big") == 0;
  const long count = big ? 1 : std::atol(argv[2]);
  const size_t fixed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;
  std::mt19937_64 rng(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
  ::mkdir(dir.c_str(), 0755);

  // A pool of random bytes that the files are cut from.
  std::vector<char> pool(1 << 22);
  for (auto& c : pool) c = static_cast<char>(rng());

  std::vector<long> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  const time_t base = 1'600'000'000;
  std::uniform_int_distribution<size_t> size_of(1024, 65536);
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%08lX.MSG", i);
    const size_t size = big ? (size_t{1} << 30) : fixed > 0 ? fixed : size_of(rng);
    const size_t offset = static_cast<size_t>(rng() % pool.size());
    if (!WriteFile(dir + name, pool, size, offset, base + 2 * order[static_cast<size_t>(i)])) {
      std::perror(name + 1);
      return 1;
    }
  }
  return 0;
}

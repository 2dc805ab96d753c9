// The peer of the key-value figures in bulk-bench.mjs: the same bytes written
// the way the store writes a value (temporary file, flushed, renamed, folder
// flushed) and read back whole, with nothing between the disk and memory.
//   kv-file-peer <folder> <bytes>   prints "<write ms> <read ms>"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

static double ms(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string dir = argv[1];
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  std::string value(size, 'a');
  for (std::size_t i = 0; i < size; ++i) value[i] = char('a' + i % 26);
  const std::string file = dir + "/peer.json", tmp = file + ".tmp";

  auto t0 = std::chrono::steady_clock::now();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  for (std::size_t off = 0; off < size;) {
    ssize_t n = ::write(fd, value.data() + off, size - off);
    if (n <= 0) return 1;
    off += std::size_t(n);
  }
  ::fsync(fd);
  ::close(fd);
  ::rename(tmp.c_str(), file.c_str());
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ::fsync(d);
  ::close(d);
  const double written = ms(t0);

  t0 = std::chrono::steady_clock::now();
  fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  ::fstat(fd, &st);
  std::string back(std::size_t(st.st_size), '\0');
  for (std::size_t off = 0; off < back.size();) {
    ssize_t n = ::read(fd, back.data() + off, back.size() - off);
    if (n <= 0) return 1;
    off += std::size_t(n);
  }
  ::close(fd);
  const double read = ms(t0);
  if (back != value) return 1;
  std::printf("%.1f %.1f\n", written, read);
  return 0;
}

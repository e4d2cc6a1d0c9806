#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace ts::test {

// Threads of this process right now.
inline int thread_count() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

// A joined thread can stay listed for a moment after it ended: wait for the count to settle.
inline int thread_count_settled(int expected) {
  int n = thread_count();
  for (int i = 0; i < 300 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = thread_count();
  }
  return n;
}

// The count once threads that are still ending (those of a run that has just ended) are gone:
// the count has stayed the same for 100 ms, or 3 s have passed.
inline int thread_count_steady() {
  int n = thread_count();
  for (int same = 0, i = 0; same < 10 && i < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int m = thread_count();
    same = m == n ? same + 1 : 0;
    n = m;
  }
  return n;
}

}  // namespace ts::test

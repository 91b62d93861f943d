// How many worker threads this platform can start: none in a browser build
// without thread support, where starting one aborts the page.
#pragma once

#include <thread>

inline unsigned WorkerThreadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 0;
#else
  // NOTE: hardware_concurrency may answer 0 when it cannot tell; one worker still helps.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
#endif
}

// A broken promise aborts with the promise's text, which libFuzzer then
// reports as a crash with the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(promise)                                                                    \
  do {                                                                                           \
    if (!(promise)) {                                                                            \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #promise);         \
      std::abort();                                                                              \
    }                                                                                            \
  } while (false)

// A broken promise aborts with the promise's text, which libFuzzer then
// reports as a crash with the input that broke it. The target's private
// folders go first: an abort runs no destructor.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "private_folder.h"

#define FUZZ_REQUIRE(promise)                                                                    \
  do {                                                                                           \
    if (!(promise)) {                                                                            \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #promise);         \
      ::vistrel::fuzz::remove_private_folders();                                                 \
      std::abort();                                                                              \
    }                                                                                            \
  } while (false)

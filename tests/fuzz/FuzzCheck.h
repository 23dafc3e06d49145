#pragma once

#include <cstdio>
#include <cstdlib>

// A harness states what must hold for every input; a broken promise aborts, which
// libFuzzer reports as a crash with its input and the replay test as a failure.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: does not hold: %s\n", __FILE__, __LINE__, #condition);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

#pragma once

// The store's console lines ("Recovering corrupted box.", "Restoring
// compacted file."): plain lines on the standard output, flushed at once.

#include <cstdio>

namespace tunora::larder {

inline void printLine(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace tunora::larder

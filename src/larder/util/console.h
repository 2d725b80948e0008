#pragma once

// The store's console line ("Restoring compacted file."): a plain line on
// the standard output, flushed at once. Recovery of a damaged box file is
// reported through the store's logger instead (util/larder_log.h).

#include <cstdio>

namespace tunora::larder {

inline void printLine(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace tunora::larder

#pragma once

// Timing helpers shared by the benchmark programs.

#include <QByteArray>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tunora::bench {

// Seconds per call of f: the best of `rounds` rounds, each repeating f for at
// least `roundTime` after one warm-up call. The best round is the one least
// disturbed by the rest of the machine.
template <typename F>
double secondsPerRun(F&& f, int rounds = 5,
                     std::chrono::milliseconds roundTime = std::chrono::milliseconds(100)) {
    using Clock = std::chrono::steady_clock;
    f();
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        int runs = 0;
        const auto start = Clock::now();
        Clock::duration elapsed{};
        do {
            f();
            ++runs;
            elapsed = Clock::now() - start;
        } while (elapsed < roundTime);
        best = std::min(best, std::chrono::duration<double>(elapsed).count() / runs);
    }
    return best;
}

// Seconds per bare simdjson parse of the bytes: the baseline JSON figures are
// measured against.
inline double bareJsonParseSeconds(const QByteArray& bytes) {
    simdjson::dom::parser parser;
    return secondsPerRun([&] {
        simdjson::dom::element e;
        if (parser.parse(bytes.constData(), std::size_t(bytes.size())).get(e) != simdjson::SUCCESS) {
            std::abort();
        }
    });
}

// The process's peak resident set (VmHWM) in KiB; -1 where /proc lacks it.
inline long long peakRssKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6));
        }
    }
    return -1;
}

}  // namespace tunora::bench

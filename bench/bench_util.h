#pragma once

// Timing helpers shared by the benchmark programs.

#include <QByteArray>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace tunora::bench {

// Seconds per call of f in one round: f repeated for at least `roundTime`.
template <typename F>
double roundSecondsPerRun(F&& f, std::chrono::milliseconds roundTime) {
    using Clock = std::chrono::steady_clock;
    int runs = 0;
    const auto start = Clock::now();
    Clock::duration elapsed{};
    do {
        f();
        ++runs;
        elapsed = Clock::now() - start;
    } while (elapsed < roundTime);
    return std::chrono::duration<double>(elapsed).count() / runs;
}

// Seconds per call of f: the best of `rounds` rounds, each repeating f for at
// least `roundTime` after one warm-up call. The best round is the one least
// disturbed by the rest of the machine.
template <typename F>
double secondsPerRun(F&& f, int rounds = 5,
                     std::chrono::milliseconds roundTime = std::chrono::milliseconds(100)) {
    f();
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        best = std::min(best, roundSecondsPerRun(f, roundTime));
    }
    return best;
}

// The same for several functions measured side by side, in turns: each
// round of one is followed by a round of each other, so that a spell of the
// machine's noise cannot fall on one of them alone.
template <std::size_t N>
std::array<double, N> secondsPerRunInTurns(
    const std::array<std::function<void()>, N>& fs, int rounds = 7,
    std::chrono::milliseconds roundTime = std::chrono::milliseconds(100)) {
    std::array<double, N> best;
    for (std::size_t i = 0; i < N; ++i) {
        fs[i]();
        best[i] = 1e300;
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < N; ++i) {
            best[i] = std::min(best[i], roundSecondsPerRun(fs[i], roundTime));
        }
    }
    return best;
}

// A bare simdjson parse of the bytes, the baseline JSON figures are measured
// against; one parser serves every call. The bytes are copied once, here,
// into the padded buffer simdjson reads from: given unpadded bytes it would
// copy them on every parse, and the baseline would be slower than simdjson.
inline std::function<void()> bareJsonParse(const QByteArray& bytes) {
    auto parser = std::make_shared<simdjson::dom::parser>();
    auto padded =
        std::make_shared<simdjson::padded_string>(bytes.constData(), std::size_t(bytes.size()));
    return [parser, padded] {
        simdjson::dom::element e;
        if (parser->parse(*padded).get(e) != simdjson::SUCCESS) {
            std::abort();
        }
    };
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

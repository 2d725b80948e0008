// The cost of ranking lyrics candidates: the weighted ratio of one query
// against 100 candidate titles (the lyrics search's best match), and the
// simple ratio beside it.
#include "bench_util.h"

#include "platform/fuzzy/fuzzy.h"

#include <QStringList>

#include <cstdio>

int main() {
    using namespace tunora;
    const QString query = QStringLiteral("Bohemian Rhapsody Queen A Night at the Opera");
    QStringList candidates;
    // Latin, Devanagari and Arabic words are mixed so that titles outside ASCII are scored too.
    const char* const words[] = {"Bohemian", "Rhapsody", "Live",   "Remastered", "2011", "Queen",
                                 "Opera",    "Night",    "Killer", "Love",       "of",   "My",
                                 "Life",     "तुम",       "ही",     "हो",         "دل"};
    for (int i = 0; i < 100; ++i) {
        QStringList parts;
        for (int w = 0; w < 3 + i % 6; ++w) {
            // Titles have three to eight words. The step of 3 through 17 words repeats none within
            // a title, and the choice is the same in every run: i = 1 takes the words at 7, 10, 13
            // and 16.
            parts.append(QString::fromUtf8(words[(i * 7 + w * 3) % std::size(words)]));
        }
        candidates.append(parts.join(u' '));
    }
    // Adds up the scores and is read by the return statement, so the compiler cannot drop the
    // measured work as unused.
    int sink = 0;
    const double weighted =
        bench::secondsPerRun([&] { sink += fuzzy::extractOne(query, candidates)->score; });
    const double simple = bench::secondsPerRun([&] {
        for (const QString& c : candidates) {
            sink += fuzzy::ratio(query, c);
        }
    });
    std::printf("weighted ratio, best of 100 candidates: %.1f us (%.2f us per candidate)\n",
                weighted * 1e6, weighted * 1e4);
    std::printf("simple ratio, 100 candidates:           %.1f us (%.2f us per candidate)\n",
                simple * 1e6, simple * 1e4);
    return sink == 42 ? 1 : 0;
}

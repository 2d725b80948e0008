#pragma once

// The records the store benchmarks write: song item maps as the parsers build
// them and the library stores them (about 1 KB encoded), under video ids.

#include "platform/value/value.h"

#include <QString>

#include <random>

namespace tunora::bench {

inline QString videoId(std::mt19937& rng) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString id(11, Qt::Uninitialized);
    for (QChar& c : id) {
        c = QLatin1Char(alphabet[rng() % 64]);
    }
    return id;
}

// A song item map as the parsers build it and the library stores it.
inline Value songRecord(std::mt19937& rng, int i) {
    List thumbnails;
    for (int size : {60, 120, 226, 544}) {
        thumbnails.append(
            Map{{"url", QStringLiteral("https://lh3.googleusercontent.com/%1=w%2-h%2-l90-rj")
                            .arg(videoId(rng))
                            .arg(size)},
                {"width", size},
                {"height", size}});
    }
    List artists{
        Map{{"name", QStringLiteral("Artist %1").arg(i)},
            {"browseId", "UC" + videoId(rng) + videoId(rng)}},
        Map{{"name", QStringLiteral("Feat. \u00c9milie")}, {"browseId", "UC" + videoId(rng)}}};
    return Map{
        {"videoId", videoId(rng)},
        {"title", QStringLiteral("Song number %1 \u2014 Remastered").arg(i)},
        {"type", "SONG"},
        {"artists", artists},
        {"album", Map{{"name", "Greatest Hits"}, {"browseId", "MPREb_" + videoId(rng)}}},
        {"duration", "3:45"},
        {"durationSeconds", 225},
        {"isExplicit", bool(i % 2)},
        {"thumbnails", thumbnails},
        {"playlistId", "RDAMVM" + videoId(rng)},
        {"createdAt", DateTime::fromMillis(1700000000000LL + i, true)},
        {"status", "DOWNLOADED"},
        {"path", QStringLiteral("C:\\Users\\me\\Downloads\\Tunora\\Music\\Song %1.m4a").arg(i)},
        {"views", 123456789}};
}

}  // namespace tunora::bench

#pragma once

// Download records as the download manager stores them, for the benchmarks
// of the user's files: song `number` ("fileSg00042", "File Song 42": a video id of eleven
// characters), "DOWNLOADED" with its file in the music folder, a member of one collection, its
// artwork on the music service at `origin` (the rig's fake answers every "/art/" address).

#include "platform/value/value.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace tunora::bench {

inline QString fileSongId(int number) {
    return QStringLiteral("fileSg%1").arg(number, 5, 10, QChar(u'0'));
}

// The collection `number` of `collections`: a playlist of its own, so that
// every collection is a row of the downloads page.
inline QString collectionId(int number) {
    return QStringLiteral("PLbench%1").arg(number, 3, 10, QChar(u'0'));
}

inline Map downloadRecord(int number, int collection, const QString& musicFolder, qint64 timestamp,
                          const QString& origin) {
    const QString id = fileSongId(number);
    Map artist{{QStringLiteral("name"), QStringLiteral("File Artist %1").arg(number % 13)},
               {QStringLiteral("id"), QStringLiteral("UCfileArtist%1").arg(number % 13)}};
    Map thumbnail{{QStringLiteral("url"), origin + QStringLiteral("/art/%1=w60-h60").arg(id)},
                  {QStringLiteral("width"), 60},
                  {QStringLiteral("height"), 60}};
    Map memberships{{collectionId(collection),
                     Map{{QStringLiteral("title"), QStringLiteral("Collection %1").arg(collection)},
                         {QStringLiteral("timestamp"), timestamp + number}}}};
    return Map{{QStringLiteral("videoId"), id},
               {QStringLiteral("title"), QStringLiteral("File Song %1").arg(number)},
               {QStringLiteral("artists"), List{Value(artist)}},
               {QStringLiteral("thumbnails"), List{Value(thumbnail)}},
               {QStringLiteral("type"), QStringLiteral("SONG")},
               {QStringLiteral("status"), QStringLiteral("DOWNLOADED")},
               {QStringLiteral("path"), QDir(musicFolder).filePath(id + QStringLiteral(".m4a"))},
               {QStringLiteral("playlists"), memberships}};
}

// The small file a record names, so that the song-file rule holds for it.
inline bool writeSongFile(const Map& record) {
    QFile file(record.value(QStringLiteral("path")).toText());
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(512, '\x7f')) == 512;
}

}  // namespace tunora::bench

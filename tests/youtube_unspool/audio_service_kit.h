#pragma once

// The video service and its media host on one fake server, for the tests of
// the byte-range audio source and the local stream server: a watch page, a
// player answer listing audio-only streams, and the streams' bytes.

#include "support/fake_http_server.h"
#include "unspool_test_kit.h"

#include <QString>

#include <optional>

#include <vector>

namespace tunora::unspool::test {

inline const QString kAudioVideoId = QStringLiteral("dQw4w9WgXcQ");

struct FakeAudioStream {
    int tag;
    qint64 bitrate;
    qint64 size;
    QString path;  // on the fake server
    bool throttled = false;
    QString mimeType = QStringLiteral(R"(audio/webm; codecs=\"opus\")");
    // The address's expiry, seconds since the epoch ("expire" in its query).
    std::optional<qint64> expire{};
};

class FakeVideoService {
  public:
    FakeVideoService();

    UnspoolConfig config() { return fakeConfig(server, &pauses); }

    // The player answer lists these streams (none: a playable video without
    // audio-only streams, which lists one muxed stream).
    void streams(const std::vector<FakeAudioStream>& streams);
    // A stream's bytes: generated, or a file.
    tunora::test::FakeRoute& serveGenerated(const FakeAudioStream& stream);
    void serveFile(const FakeAudioStream& stream, const QString& file);
    // GET of the stream's path answers `status` (HEAD, the probe, still 200).
    void failMedia(const FakeAudioStream& stream, int status, int times = -1);

    std::size_t playerRequests() const;
    // The "range" headers the media host got for a path, in order.
    QList<QByteArray> rangesAsked(const QString& path) const;

    tunora::test::FakeHttpServer server;
    Pauses pauses;
};

}  // namespace tunora::unspool::test

#pragma once

// The music service on the loopback, as the end-to-end tests and the demo's
// services both serve it: the home page's visitor id, the search answer of
// one song (kVideoId), artwork, and an empty answer for everything else it
// is asked. Also the pieces of its answers that both build: the home feed's
// pages from tests/data/home, browse answers by their key, and the song's
// bytes sent at a pace.

#include "platform/async/task.h"
#include "platform/http/byte_range.h"
#include "support/fake_http_server.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <map>

namespace tunora::e2e {

inline const QString kVideoId = QStringLiteral("tUnoRaT0ne1");
inline const QString kTitle = QStringLiteral("Loopback Tone in A");
inline const QString kQuery = QStringLiteral("loopback tone");
inline constexpr int kToneHz = 440;
inline constexpr double kToneSeconds = 120;
// The media host sends the song at about twice the rate it plays: libmpv's
// PCM output does not keep time, so the stream's pace is the playback's.
inline constexpr double kPace = 2.0;

// The music service: the home page's visitor id, the search answer, and an
// empty answer for everything else it is asked (suggestions, "next").
class FakeMusicService {
  public:
    FakeMusicService();
    // A plain square picture for the song's artwork.
    static test::FakeRoute artwork();
    static test::FakeRoute json(QByteArray body);
    // The search answer it serves: one song row, the song of kVideoId.
    const QByteArray& searchAnswer() const { return searchAnswer_; }
    // An answer of tests/data/end_to_end ("search.json", "next.json", ...)
    // with its placeholders filled: this server's origin, the song's title
    // (as given, already fit for a JSON string) and video id.
    QByteArray endToEndAnswer(const QString& file, const QByteArray& title) const;
    test::FakeHttpServer server;

  private:
    QByteArray searchAnswer_;
};

// The song's bytes from [start, end), in pieces at the pace above, the
// first at once.
ByteSource pacedSource(QByteArray bytes, qint64 bytesPerSecond);
void servePaced(test::FakeHttpServer& server, const QString& path, const QString& file);

// A member of tests/data/home/home.json (a page of the home feed or of a
// chip), its artwork moved onto `artHost`'s "/art/".
QByteArray homeFixture(const char* member, const QUrl& artHost);

// What a browse request asks for: its continuation ("ctoken"), else its
// body's "browseId".
QString browseKey(const HttpServerRequest& request);
// Answers browse requests from a table by their key; 404 with "{}" for a key
// it has no answer for.
test::FakeRoute browseTable(std::map<QString, QByteArray> answers);

}  // namespace tunora::e2e

#pragma once

// The kit of the end-to-end tests: the real start-up and root view in the
// test process, against loopback fakes of the music service and of the video
// service with its media host; real libmpv plays into a PCM file. Each
// e2e_*_test.cpp file adds its cases over the `EndToEnd` fixture; they share
// one executable whose main() makes the program's application object.
//
// Screenshots are written into the folder named by TUNORA_E2E_SCREENSHOTS
// (kept as the test's artefacts).

#include "app/startup/startup.h"
#include "audio_service_kit.h"
#include "platform/async/task.h"
#include "platform/http/byte_range.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class QQuickItem;
class QQuickWindow;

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
    test::FakeHttpServer server;

  private:
    QByteArray searchAnswer_;
};

// The song's bytes from [start, end), in pieces at the pace above.
ByteSource pacedSource(QByteArray bytes, qint64 bytesPerSecond);
void servePaced(test::FakeHttpServer& server, const QString& path, const QString& file);

// What libmpv's PCM output wrote: the WAV header's layout and the first
// channel's samples (16- or 32-bit integers, or 32-bit floats, scaled to
// the 16-bit range).
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<double> samples;
};
Pcm readPcm(const QString& path);

// The frequency of the loudest stretch by its zero crossings, and its level.
struct Tone {
    double hz = 0;
    double rms = 0;
};
Tone toneOf(const Pcm& pcm);

// The first visible item of that objectName under `root` whose accept()
// holds, searching the visual tree.
QQuickItem* findItem(QQuickItem* root, const QString& name,
                     const std::function<bool(QQuickItem*)>& accept = [](QQuickItem*) { return true; });
// Runs the loop until a visible item of that objectName shows `text`.
bool waitForText(QQuickItem* root, const QString& name, const QString& text);
QPoint centreOf(QQuickItem* item, double xFraction = 0.5);
// Clicks the item once it has come to rest inside the window (pages turn
// and slide in).
void click(QQuickWindow* window, QQuickItem* item, double xFraction = 0.5);
void screenshot(QQuickWindow* window, const QString& name);
qint64 fileSize(const QString& path);

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override;
    app::StartupOptions options() const;

    test::TempDir home_;
    QString song_;
    QString pcm_;
    FakeMusicService music_;
    unspool::test::FakeVideoService video_;
};

}  // namespace tunora::e2e

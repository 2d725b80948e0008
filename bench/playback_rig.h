#pragma once

// The real program in this process, for the playback benchmarks: its
// start-up and window against loopback fakes of the music service and of
// the video service, whose media host serves one generated song by ranges
// at loopback speed. libmpv plays into its null output, untimed (as fast as
// it decodes). Needs the program's application object (makeApplication)
// and a display (xvfb-run).

#include "app/startup/startup.h"
#include "e2e_kit.h"
#include "platform/value/value.h"
#include "proc_status.h"

#include <QApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace tunora::services {
class MediaPlayer;
}

namespace tunora::bench {

using Clock = std::chrono::steady_clock;

// The application object and heap settings as the program's main() makes them.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv);

class PlaybackRig {
  public:
    static constexpr auto kMediaPath = "/media/song.webm";

    explicit PlaybackRig(double songSeconds);
    // The same with the start-up options changed before the program starts
    // (a lyrics service's address, libmpv's output keeping time).
    PlaybackRig(double songSeconds, const std::function<void(app::StartupOptions&)>& adjust);
    ~PlaybackRig();

    services::MediaPlayer& player() const;
    QQuickWindow* window() const { return window_; }
    QQuickItem* root() const;

    // The media host sends the song at `pace` times the rate it plays, in
    // the end-to-end tests' pieces; 0: at once, at loopback speed.
    void serveMedia(double pace);

    // The times the media host was asked for the song from its start, in order.
    const std::vector<Clock::time_point>& mediaRequests() const { return *mediaRequests_; }
    // Forgets the fakes' records (they would grow with every song).
    void clearRecords();

    // Opens the now-playing page as a user does, by a click on the mini
    // player's title, and waits until it has slid in; closes it again.
    bool openNowPlaying(const QString& title);
    bool closeNowPlaying();

    test::TempDir home;
    e2e::FakeMusicService music;
    unspool::test::FakeVideoService video;

  private:
    QByteArray song_;
    double songSeconds_ = 0;
    std::shared_ptr<std::vector<Clock::time_point>> mediaRequests_ =
        std::make_shared<std::vector<Clock::time_point>>();
    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
};

// The map of song `number` as a result row holds it: its own video id
// ("soakSong007"), title ("Soak Song 7"), artist and artwork address (on
// the music service at `origin`).
Map songMap(int number, const QString& origin);

// The bytes the heap has handed out and not had back (malloc's own count),
// in KiB: what the program holds, beside what resident memory also counts
// (freed memory kept for reuse, libraries, thread stacks).
long heapInUseKiB();

double millisBetween(Clock::time_point from, Clock::time_point to);

}  // namespace tunora::bench

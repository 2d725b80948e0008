// A soak of the playback road: songs played one after another through the
// playback service in the real program and its window, the now-playing page
// opened and closed for each, with libmpv's null output untimed (each song
// plays as fast as it decodes). Prints the resident memory after songs 1,
// 10, every 25th and the last, beside the heap in use, the threads, the open
// files and libmpv's playlist (what a song would leave behind shows in one
// of them); aim: resident memory after the last within 10 % of after song 10.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_playback_soak [SONGS]
//
// Each song is another video id, title and artwork address, as a listener's
// songs are, with artwork of the size the service sends; the media host
// serves the same generated tone for each.
#include "playback_rig.h"

#include "app/views/item_actions.h"
#include "platform/audio/audio_player.h"
#include "services/media_player/media_player.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kSongSeconds = 20;

// Idles a moment so that deferred deletions and the page's last frames are
// done, then reads the resident memory.
long settledResidentKiB() {
    test::runUntil([] { return false; }, 1500ms);
    return bench::residentKiB();
}

// A connection or a file kept per song shows here.
qsizetype openFiles() {
    return QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size();
}

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    const int songs = argc > 1 ? std::max(10, QByteArray(argv[1]).toInt()) : 100;
    bench::PlaybackRig rig(kSongSeconds);
    services::MediaPlayer& player = rig.player();
    const auto& audio = dynamic_cast<const AudioPlayer&>(player.player());
    const QString origin = rig.music.server.baseUrl().toString(QUrl::StripTrailingSlash);

    int completed = 0;
    const Subscription completions =
        player.player().playerStateStream().listen([&](const PlayerState& state) {
            if (state.processingState == ProcessingState::completed) {
                ++completed;
            }
        });

    std::printf("%d songs of %.0f s in a row, each with the now-playing page opened and closed\n",
                songs, kSongSeconds);
    const long shown = settledResidentKiB();
    std::printf("with the window shown: resident %.1f MiB, heap in use %.1f MiB\n",
                double(shown) / 1024.0, double(bench::heapInUseKiB()) / 1024.0);
    std::map<int, long> resident;
    const auto start = bench::Clock::now();
    for (int number = 1; number <= songs; ++number) {
        const Map song = bench::songMap(number, origin);
        const QString title = song.value(u"title"_s).toText();
        const int before = completed;
        app::itemActions().playSong(song);
        if (!rig.openNowPlaying(title)) {
            std::fprintf(stderr, "song %d: the now-playing page did not open\n", number);
            return 1;
        }
        if (!test::runUntil([&] { return completed > before; }, 60s)) {
            std::fprintf(stderr, "song %d did not play to its end\n", number);
            return 1;
        }
        if (!rig.closeNowPlaying()) {
            std::fprintf(stderr, "song %d: the now-playing page did not close\n", number);
            return 1;
        }
        rig.clearRecords();
        if (number == 1 || number == 10 || number % 25 == 0 || number == songs) {
            resident[number] = settledResidentKiB();
            std::printf(
                "after song %3d: resident %.1f MiB, heap in use %.1f MiB, %ld threads, %lld open "
                "files, "
                "%lld libmpv playlist entries\n",
                number, double(resident[number]) / 1024.0, double(bench::heapInUseKiB()) / 1024.0,
                bench::statusValue("Threads"), static_cast<long long>(openFiles()),
                static_cast<long long>(audio.mpvPlaylist().size()));
            std::fflush(stdout);
        }
    }
    const double seconds = bench::millisBetween(start, bench::Clock::now()) / 1000.0;
    const double growth = 100.0 * double(resident[songs] - resident[10]) / double(resident[10]);
    std::printf("after song %d against after song 10: %+.1f %% (aim within 10 %%), %.1f s in all\n",
                songs, growth, seconds);
    return 0;
}

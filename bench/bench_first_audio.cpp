// Time from a tap on a song to its first audio, through the real program
// and its window against loopback fakes (no added latency), in stages:
//
//   first range      the media host is asked for the song's first bytes
//                    (the stream's resolution done, libmpv's first range
//                    through the bridge)
//   loaded           the playback service's button leaves "loading"
//   first audio      libmpv's position moves: decoded audio went out
//
// Two roads: a click on the search result's row (the same song each round;
// the first since the start apart),
// and the playback service's playSong with a song not played before, as the
// item actions call it; the latter also with the media host sending at
// twice the rate the song plays, as the end-to-end tests' host does.
// libmpv's null output, untimed.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_first_audio [ROUNDS]
#include "playback_rig.h"

#include "app/views/item_actions.h"
#include "platform/audio/audio_player_interface.h"
#include "services/media_player/media_player.h"
#include "support/median.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Stages {
    std::vector<double> range, loaded, audio;
};

// Starts playback with `tap`, then runs the loop until libmpv's position
// moves, noting when each stage was first seen.
bool timeOnce(bench::PlaybackRig& rig, const std::function<void()>& tap, Stages& stages) {
    services::MediaPlayer& player = rig.player();
    player.player().pause();
    test::runUntil([] { return false; }, 300ms);
    rig.clearRecords();
    std::optional<bench::Clock::time_point> loaded, audible;
    const auto start = bench::Clock::now();
    tap();
    const bool played = test::runUntil(
        [&] {
            const auto now = bench::Clock::now();
            if (!loaded && player.buttonState.value() == services::ButtonState::playing) {
                loaded = now;
            }
            if (!audible && loaded && player.player().position() > Milliseconds(0)) {
                audible = now;
            }
            return audible.has_value();
        },
        20s);
    if (!played || rig.mediaRequests().empty()) {
        return false;
    }
    stages.range.push_back(bench::millisBetween(start, rig.mediaRequests().front()));
    stages.loaded.push_back(bench::millisBetween(start, *loaded));
    stages.audio.push_back(bench::millisBetween(start, *audible));
    return true;
}

void print(const char* road, const Stages& stages) {
    std::printf("%s (median of %zu)\n", road, stages.audio.size());
    std::printf("  tap -> first range:     %6.1f ms\n", test::median(stages.range));
    std::printf("  tap -> loaded, playing: %6.1f ms\n", test::median(stages.loaded));
    std::printf("  tap -> first audio:     %6.1f ms (aim < 200 ms)\n", test::median(stages.audio));
}

// The search page's song row for the fake service's one result.
QQuickItem* searchForTheSong(bench::PlaybackRig& rig) {
    QQuickWindow* window = rig.window();
    e2e::click(window, e2e::findItem(rig.root(), u"rail1"_s));
    QQuickItem* field = nullptr;
    if (!test::runUntil(
            [&] { return (field = e2e::findItem(rig.root(), u"searchField"_s)) != nullptr; })) {
        return nullptr;
    }
    e2e::click(window, field);
    test::runUntil([&] { return field->hasActiveFocus(); }, 3s);
    for (const QChar c : e2e::kQuery) {
        QTest::keyClick(window, c.toLatin1());
    }
    QTest::keyClick(window, Qt::Key_Return);
    QQuickItem* tile = nullptr;
    test::runUntil([&] { return (tile = e2e::findItem(rig.root(), u"songTile"_s)) != nullptr; });
    return tile;
}

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 11;
    bench::PlaybackRig rig(30);

    QQuickItem* tile = searchForTheSong(rig);
    if (tile == nullptr) {
        std::fprintf(stderr, "the search shows no song row\n");
        return 1;
    }
    // The results at rest before the first tap; the first plays the first
    // song since the start (libmpv's first file).
    test::runUntil([] { return false; }, 1s);
    const QPoint at = e2e::centreOf(tile, 0.3);
    const auto tap = [&] { QTest::mouseClick(rig.window(), Qt::LeftButton, {}, at); };
    Stages first;
    Stages tapped;
    for (int i = 0; i <= rounds; ++i) {
        if (!timeOnce(rig, tap, i == 0 ? first : tapped)) {
            std::fprintf(stderr, "round %d of the tapped row did not play\n", i);
            return 1;
        }
    }
    const QString origin = rig.music.server.baseUrl().toString(QUrl::StripTrailingSlash);
    int number = 0;
    const auto playFresh = [&](Stages& stages) {
        for (int i = 0; i < rounds; ++i) {
            const Map song = bench::songMap(++number, origin);
            if (!timeOnce(
                    rig, [&] { app::itemActions().playSong(song); }, stages)) {
                std::fprintf(stderr, "round %d of playSong did not play\n", i + 1);
                return false;
            }
        }
        return true;
    };
    Stages fresh;
    Stages paced;
    if (!playFresh(fresh)) {
        return 1;
    }
    rig.serveMedia(e2e::kPace);
    if (!playFresh(paced)) {
        return 1;
    }
    print("the first click on the search result's row since the start", first);
    print("a click on the search result's row again", tapped);
    print("playSong of a song not played before", fresh);
    print("the same, the media host sending at twice the song's rate (as the end-to-end host)",
          paced);
    return 0;
}

/*
 * Drives the whole program in end-to-end tests: it starts the program against fake servers on the
 * loopback, sends its window mouse, wheel and key events, and reads back what it shows, plays and
 * requests. `EndToEnd::SetUp` seeds the store, makes a tone and sets up its stream, `options()`
 * points the program at all of that, and `startShown` gives the window that the other helpers
 * search by object name. Changes arrive asynchronously, so helpers poll through `test::runUntil`
 * rather than look once. The store's boxes, the service locator, the router, the request observer
 * and the message handler are shared by the whole process, so clearing up and its order matter
 * between programs.
 */
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "generated/l10n/accessor_base.h"
#include "larder/larder.h"
#include "platform/http/request_log.h"
#include "services/library/library_service.h"
#include "services/media_player/media_player.h"
#include "services/settings/settings_manager.h"
#include "tunora/build_config.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QMutex>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QWheelEvent>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <set>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {

// GET transfers are numbered from 0 in the order they begin. `held` queues those numbers for
// releaseOne(), `released` keeps the ones let go, and `waiting` counts the transfers stalled at
// the mark at this moment.
struct HeldMedia::State {
    QByteArray bytes;
    qint64 heldAfter = 0;
    qint64 bytesPerSecond = 0;
    int turns = 0;
    std::deque<int> held;
    std::set<int> released;
    bool all = false;
    int waiting = 0;

    // `all` outranks the set, so a transfer that begins after releaseAll() passes too, until
    // hold() clears the flag.
    bool mayGo(int turn) const { return all || released.contains(turn); }
};

namespace {

// The bytes of one transfer: up to the state's mark at once, then, once the
// turn may go, the rest in pieces at its pace.
ByteSource heldSource(HeldMedia::State* state, int turn, QByteArray bytes) {
    // Each call of the source is a new coroutine that gives one piece, so the position has to live
    // outside it. The shared pointer also keeps copies of the source at one common position.
    auto offset = std::make_shared<qsizetype>(0);
    return [state, turn, bytes = std::move(bytes), offset]() -> Task<std::optional<QByteArray>> {
        constexpr qsizetype kPiece = 8192;
        // An empty optional ends the transfer. The test comes before the hold, so a range no
        // longer than the mark finishes without ever waiting.
        if (*offset >= bytes.size()) {
            co_return std::nullopt;
        }
        // The offset counts from the start of this range, not of the file, so each range gets its
        // own run of free bytes. Only a piece's start is compared: with a mark of 10000, the
        // pieces at 0 and 8192 go out whole and the hold begins at 16384.
        if (*offset >= state->heldAfter) {
            if (!state->mayGo(turn)) {
                ++state->waiting;
                while (!state->mayGo(turn)) {
                    co_await delay(10ms);
                }
                --state->waiting;
            }
            // The pause for one piece: at 81920 bytes a second it is 1000 * 8192 / 81920 = 100 ms.
            // The division is by the rate, so the rate must not be zero once a transfer can pass
            // the mark.
            co_await delay(std::chrono::milliseconds(1000 * kPiece / state->bytesPerSecond));
        }
        const QByteArray piece = bytes.mid(*offset, kPiece);
        *offset += piece.size();
        co_return piece;
    };
}

// A coroutine of its own, taking only plain values: the state lives as long
// as the route that holds it, which the server keeps while it answers.
Task<> serveHeld(HeldMedia::State* state, bool get, HttpResponder& responder) {
    // A request other than GET keeps turn -1: it takes no number, is not queued for release and
    // does not count in transfers().
    int turn = -1;
    if (get) {
        turn = state->turns++;
        state->held.push_back(turn);
    }
    HttpHeaders headers;
    headers.add("Content-Type", "audio/mp4");
    // `end` is exclusive here: a range from 100 to 300 takes 200 bytes. Each range opened gets a
    // fresh source under the request's one turn, so releasing the turn frees them all.
    RangeSource open = [state, turn](qint64 start, qint64 end) -> Task<ByteSource> {
        co_return heldSource(state, turn, state->bytes.mid(start, end - start));
    };
    co_await serveByteRanges(responder, state->bytes.size(), std::move(headers), std::move(open));
}

}  // namespace

// A mark of 0 stalls a transfer before its first byte. A mark at or past the end of the range
// never stalls it.
HeldMedia::HeldMedia(QByteArray bytes, qint64 heldAfter, qint64 bytesPerSecond) : state_(std::make_shared<State>()) {
    state_->bytes = std::move(bytes);
    state_->heldAfter = heldAfter;
    state_->bytesPerSecond = bytesPerSecond;
}

// Nothing waits on a case that has ended.
HeldMedia::~HeldMedia() { state_->all = true; }

test::FakeRoute HeldMedia::route() const {
    test::FakeRoute route;
    route.handler = [state = state_](const HttpServerRequest& request, HttpResponder& responder) {
        return serveHeld(state.get(), request.method == "GET", responder);
    };
    return route;
}

// Lets go the oldest GET transfer not yet released, whether or not it has reached the mark. With
// none queued the call does nothing, and it is not saved up for a transfer that begins later.
void HeldMedia::releaseOne() {
    while (!state_->held.empty()) {
        const int turn = state_->held.front();
        state_->held.pop_front();
        if (state_->released.insert(turn).second) {
            return;
        }
    }
}

void HeldMedia::releaseAll() { state_->all = true; }

// Holds only the transfers still to come. Those already begun are marked released before `all` is
// dropped, or they would stall again halfway: after three transfers, turns 0 to 2 run on and turn
// 3 is the first to wait.
void HeldMedia::hold() {
    for (int turn = 0; turn < state_->turns; ++turn) {
        state_->released.insert(turn);
    }
    state_->held.clear();
    state_->all = false;
}

int HeldMedia::transfers() const { return state_->turns; }

int HeldMedia::waiting() const { return state_->waiting; }

// Gives the first channel of a WAVE file on the 16-bit scale, whatever its sample format. A file
// that is too short or has another header gives an empty Pcm, so a caller can poll a file that is
// still being written.
Pcm readPcm(const QString& path) {
    Pcm pcm;
    const QByteArray bytes = test::readFile(path);
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return pcm;
    }
    int format = 0;
    int bits = 0;
    // Chunks: a four-byte name, a little-endian 32-bit size, the body. The
    // data chunk's size is written only at the end: it runs to the file's end.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray name = bytes.mid(at, 4);
        const auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const char* body = bytes.constData() + at + 8;
        if (name == "fmt " && at + 8 + 16 <= bytes.size()) {
            format = qFromLittleEndian<quint16>(body);
            pcm.channels = qFromLittleEndian<quint16>(body + 2);
            pcm.rate = static_cast<int>(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
            // The sub-format begins at byte 24 of the chunk's body and its first two bytes hold
            // the plain tag, so the chunk must be at least 26 bytes long.
            if (format == 0xFFFE && size >= 26) {  // extensible: the sub-format's tag
                format = qFromLittleEndian<quint16>(body + 24);
            }
        } else if (name == "data" && pcm.channels > 0 && (bits == 16 || bits == 32)) {
            // Stepping by whole frames while reading one sample from each keeps the first channel
            // alone: 16-bit stereo has frames of 4 bytes, of which 2 are read. A frame cut off at
            // the file's end is dropped.
            const qsizetype frame = bits / 8 * pcm.channels;
            for (qsizetype i = at + 8; i + frame <= bytes.size(); i += frame) {
                const char* sample = bytes.constData() + i;
                // All three forms end on the 16-bit scale, so levels compare across outputs: a
                // float of 1.0 becomes 32767, and a 32-bit integer of 65536 becomes 1.
                if (bits == 16) {
                    pcm.samples.push_back(qFromLittleEndian<qint16>(sample));
                } else if (format == 3) {
                    pcm.samples.push_back(32767.0 * qFromLittleEndian<float>(sample));
                } else {
                    pcm.samples.push_back(qFromLittleEndian<qint32>(sample) / 65536.0);
                }
            }
            break;
        }
        // A chunk's body is padded to an even length and the padding is not in its size: a body of
        // 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return pcm;
}

// Estimates pitch from zero crossings and loudness as the root mean square, which suits a single
// steady tone and not a mixture. At least half a second must remain after the skipped start: at
// 48000 Hz that is 4800 + 24000 samples, and fewer give an empty Tone.
Tone toneOf(const Pcm& pcm) {
    // Skip the first tenth of a second: the decoder's start.
    const std::size_t from = static_cast<std::size_t>(pcm.rate / 10);
    if (pcm.rate <= 0 || pcm.samples.size() < from + static_cast<std::size_t>(pcm.rate / 2)) {
        return {};
    }
    int crossings = 0;
    double sum = 0;
    for (std::size_t i = from + 1; i < pcm.samples.size(); ++i) {
        // A sample of exactly zero counts as positive, so digital silence has no crossings and
        // reads as 0 Hz.
        crossings += (pcm.samples[i - 1] < 0) != (pcm.samples[i] < 0) ? 1 : 0;
        sum += pcm.samples[i] * pcm.samples[i];
    }
    const double count = static_cast<double>(pcm.samples.size() - from - 1);
    // A wave crosses zero twice in a cycle: 880 crossings over 48000 samples at 48000 Hz are 440
    // cycles in one second.
    return {.hz = crossings / 2.0 / (count / pcm.rate), .rms = std::sqrt(sum / count)};
}

// Searches depth first, a parent before its children, and skips everything under a hidden item. An
// item that `accept` turns down does not end the search, which goes on into its children;
// swipeRowTitles relies on this to visit every row.
QQuickItem* findItem(QQuickItem* root, const QString& name, const std::function<bool(QQuickItem*)>& accept) {
    if (root == nullptr || !root->isVisible()) {
        return nullptr;
    }
    if (root->objectName() == name && accept(root)) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name, accept)) {
            return found;
        }
    }
    return nullptr;
}

// The item is looked up again at each poll, so it may appear late or be replaced by another of the
// same name during the wait.
bool waitForText(QQuickItem* root, const QString& name, const QString& text) {
    return test::runUntil([&] {
        const QQuickItem* item = findItem(root, name);
        return item != nullptr && item->property("text").toString() == text;
    });
}

// The point is in scene coordinates, which the mouse helpers use as window coordinates.
// `xFraction` runs from 0 at the left edge to 1 at the right, and the height is always the middle.
QPoint centreOf(QQuickItem* item, double xFraction) {
    return item->mapToScene(QPointF(item->width() * xFraction, item->height() / 2)).toPoint();
}

// At rest means that two polls in a row find the same point and that it lies inside the window.
// The first poll can never pass, as (-1, -1) is outside.
bool waitForRest(QQuickWindow* window, QQuickItem* item, double xFraction) {
    QPoint last(-1, -1);
    return test::runUntil(
        [&] {
            const QPoint now = centreOf(item, xFraction);
            const bool still = now == last && QRect(QPoint(0, 0), window->size()).contains(now);
            last = now;
            if (!still) {
                // Spaces the readings out; two taken back to back could agree in the middle of an
                // animation.
                QTest::qWait(50);
            }
            return still;
        },
        5s);
}

// The item must not be null. If it does not come to rest the case is marked failed, but the click
// is still sent to where the item is then.
void click(QQuickWindow* window, QQuickItem* item, double xFraction) {
    EXPECT_TRUE(waitForRest(window, item, xFraction)) << "the item did not come to rest in the window";
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item, xFraction));
}

// A touchpad turn carries pixels and is marked as synthesized by the system. A mouse turn carries
// only an angle, twice `dy`: a `dy` of 60 gives 120, which is one notch of a common wheel.
void turnWheel(QQuickWindow* window, QQuickItem* over, int dy, bool touchpad) {
    // The clock is kept across calls so that timestamps do not run backwards from one event to the
    // next, and the added 1 keeps the first from being zero.
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    const QPointF at = centreOf(over);
    QWheelEvent event(at, window->mapToGlobal(at), touchpad ? QPoint(0, dy) : QPoint(),
                      QPoint(0, touchpad ? dy : dy * 2), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false,
                      touchpad ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized);
    event.setTimestamp(quint64(clock.elapsed()) + 1);
    QCoreApplication::sendEvent(window, &event);
}

void screenshot(QQuickWindow* window, const QString& name) {
    const QString folder = QString::fromUtf8(TUNORA_E2E_SCREENSHOTS);
    QDir().mkpath(folder);
    test::runUntil([] { return false; }, 400ms);  // let the page settle
    const QImage image = window->grabWindow();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(folder + u"/"_s + name + u".png"_s)) << name.toStdString();
}

// Follows the item's top left corner, and unlike waitForRest it does not ask that the point lie
// inside the window, so it also suits content scrolled beyond the edge.
void comeToRest(QQuickItem* item) {
    QPointF last(-1, -1);
    EXPECT_TRUE(test::runUntil([&] {
        const QPointF now = item->mapToScene(QPointF(0, 0));
        const bool still = now == last;
        last = now;
        QTest::qWait(100);
        return still;
    })) << "the page did not come to rest";
}

// Goes through the program's own settings service, so a program must be running. setDarkPlatform()
// changes only the application's palette, which stands for the system's choice.
void setDarkTheme(bool dark) {
    auto& settings = app::sl().get<services::SettingsManager>();
    test::run(settings.setSettings(Map{{u"THEME_MODE"_s, dark ? 2 : 1}}));
}

void typeText(QQuickWindow* window, const QString& text) {
    for (const QChar c : text) {
        // toLatin1() gives 0 for a character outside Latin-1, so only Latin-1 text can be typed
        // this way.
        QTest::keyClick(window, c.toLatin1());
    }
}

// True means that the query was typed and sent, not that results have come: callers wait for a
// `songTile` themselves.
bool searchFromTheRail(QQuickWindow* window, const QString& query) {
    QQuickItem* root = window->contentItem();
    QQuickItem* destination = findItem(root, u"rail1"_s);
    EXPECT_NE(destination, nullptr) << "the rail has no search destination";
    if (destination == nullptr) {
        return false;
    }
    click(window, destination);
    QQuickItem* field = nullptr;
    // The predicate stores what it finds, so `field` holds the item from the poll that succeeded.
    if (!test::runUntil([&] { return (field = findItem(root, u"searchField"_s)) != nullptr; })) {
        ADD_FAILURE() << "the search page shows no search field";
        return false;
    }
    click(window, field);
    // Keys go to the item that has the focus, so typing before the field has it would lose the
    // first characters.
    if (!test::runUntil([&] { return field->hasActiveFocus(); }, 3s)) {
        ADD_FAILURE() << "the field takes no focus";
        return false;
    }
    typeText(window, query);
    QTest::keyClick(window, Qt::Key_Return);
    return true;
}

// Success means that the mini player names the expected song. It says nothing yet about sound
// having been written.
bool playFromSearch(QQuickWindow* window) {
    if (!searchFromTheRail(window, kQuery)) {
        return false;
    }
    QQuickItem* root = window->contentItem();
    QQuickItem* tile = nullptr;
    if (!test::runUntil([&] { return (tile = findItem(root, u"songTile"_s)) != nullptr; })) {
        return false;
    }
    click(window, tile, 0.3);
    return test::runUntil(
        [&] {
            const QQuickItem* title = findItem(root, u"miniPlayerTitle"_s);
            return title != nullptr && title->property("text").toString() == kTitle;
        },
        30s);
}

bool openNowPlaying(QQuickWindow* window) {
    QQuickItem* root = window->contentItem();
    QQuickItem* title = findItem(root, u"miniPlayerTitle"_s);
    if (title == nullptr) {
        return false;
    }
    click(window, title);
    if (!waitForText(root, u"nowPlayingTitle"_s, kTitle)) {
        return false;
    }
    QQuickItem* layer = findItem(root, u"playerLayer"_s);
    // The title can be there while the layer is still sliding, so this waits until the layer
    // reaches the top; a click before that could miss its target.
    return layer != nullptr && test::runUntil([&] { return layer->y() == 0; }, 5s);
}

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

void setDarkPlatform(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
    QGuiApplication::setPalette(palette);
}

// Shared with the observer, whose own reference keeps the list and its lock valid even if a call
// outlasts the record.
struct RequestRecord::State {
    mutable std::mutex lock;
    std::vector<QUrl> urls;
};

RequestRecord::RequestRecord() : state_(std::make_shared<State>()) {
    setRequestObserver([state = state_](const QByteArray&, const QUrl& url) {
        const std::lock_guard guard(state->lock);
        state->urls.push_back(url);
    });
}

// Clears the observer and does not put an earlier one back, so the lifetimes of two records must
// not overlap.
RequestRecord::~RequestRecord() { setRequestObserver({}); }

// Returns a copy made under the lock, so the caller can walk it while further requests are being
// added.
std::vector<QUrl> RequestRecord::urls() const {
    const std::lock_guard guard(state_->lock);
    return state_->urls;
}

// Apart from `localhost`, only a literal address can pass: any other name does not parse as an
// address and counts as outside, with no lookup made.
bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host == u"localhost"_s) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QQuickItem* searchForSongRow(QQuickWindow* window, const QString& query) {
    if (!searchFromTheRail(window, query)) {
        return nullptr;
    }
    QQuickItem* row = nullptr;
    if (!test::runUntil([&] { return (row = findItem(window->contentItem(), u"songTile"_s)) != nullptr; })) {
        ADD_FAILURE() << "no song row in the results";
    }
    return row;
}

// The branch must be visible as well as not busy, since findItem skips hidden items. A branch
// without a `busy` property reads as not busy.
bool branchSettled(QQuickItem* root, int index) {
    const QString name = u"branch"_s + QString::number(index);
    return test::runUntil(
        [&] {
            const QQuickItem* branch = findItem(root, name);
            return branch != nullptr && !branch->property("busy").toBool();
        },
        5s);
}

// The value is compared as text and must match in full. An item that lacks the property reads as
// an empty text, so search only for values that are not empty.
QQuickItem* findByProperty(QQuickItem* root, const char* name, const QString& value) {
    if (root == nullptr || !root->isVisible()) {
        return nullptr;
    }
    if (root->property(name).toString() == value) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findByProperty(child, name, value)) {
            return found;
        }
    }
    return nullptr;
}

QStringList swipeRowTitles(QQuickItem* root) {
    std::vector<std::pair<double, QString>> rows;
    // The search is used as a walk: the callback notes each row and always answers false, so
    // findItem goes on to the next one and its null result is ignored.
    findItem(root, u"swipeRow"_s, [&](QQuickItem* row) {
        for (const QString& name : {u"libraryTile"_s, u"songTile"_s}) {
            if (QQuickItem* tile = findItem(row, name)) {
                rows.emplace_back(row->mapToScene(QPointF(0, 0)).y(), tile->property("title").toString());
                break;
            }
        }
        return false;
    });
    // Child order need not be the order on screen, so the rows are sorted by their height in the
    // scene, and by title where two heights are equal.
    std::sort(rows.begin(), rows.end());
    QStringList titles;
    for (const auto& row : rows) {
        titles.append(row.second);
    }
    return titles;
}

QQuickItem* swipeRowShowing(QQuickItem* root, const QString& title) {
    return findItem(root, u"swipeRow"_s,
                    [&](QQuickItem* row) { return findByProperty(row, "text", title) != nullptr; });
}

// Presses 40 pixels in from the right edge and drags 100 pixels left in ten steps, since a single
// jump would not look like a drag. A failed ASSERT leaves only this function, so a caller that
// needs the row open wraps the call in ASSERT_NO_FATAL_FAILURE, as askRemove does.
void swipeOpen(QQuickWindow* window, QQuickItem* row) {
    ASSERT_TRUE(waitForRest(window, row));
    const QPoint from = row->mapToScene(QPointF(row->width() - 40, row->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(window, from - QPoint(10 * step, 0));
        QTest::qWait(10);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(100, 0));
    ASSERT_TRUE(test::runUntil([&] { return row->property("open").toBool(); }, 3s)) << "the swipe did not open";
}

// Leaves the confirm sheet open on success; answerSheet() then accepts or cancels it.
void askRemove(QQuickWindow* window, const QString& title) {
    QQuickItem* row = swipeRowShowing(window->contentItem(), title);
    ASSERT_NE(row, nullptr) << "no row shows " << title.toStdString();
    ASSERT_NO_FATAL_FAILURE(swipeOpen(window, row));
    QQuickItem* action = findItem(row, u"swipeAction"_s);
    ASSERT_NE(action, nullptr);
    click(window, action);
    ASSERT_TRUE(test::runUntil([&] { return findItem(window->contentItem(), u"confirmDone"_s) != nullptr; }, 3s))
        << "no confirm sheet";
}

void answerSheet(QQuickWindow* window, bool yes) {
    QQuickItem* button = findItem(window->contentItem(), yes ? u"confirmDone"_s : u"confirmCancel"_s);
    ASSERT_NE(button, nullptr);
    click(window, button);
    // The accept button stands for the whole sheet: whichever button was clicked, its absence
    // shows that the sheet has gone.
    ASSERT_TRUE(test::runUntil([&] { return findItem(window->contentItem(), u"confirmDone"_s) == nullptr; }, 3s));
}

// A key is present only for a box that is open or a service that is registered, so two snapshots
// compare well only when taken at the same stage of a program.
std::map<std::string, std::size_t> listenerCounts() {
    std::map<std::string, std::size_t> counts;
    for (const char* name : app::kStartupBoxes) {
        const QString box = QString::fromLatin1(name);
        if (larder::Larder().isBoxOpen(box)) {
            counts[std::string("box ") + name] = larder::Larder().box(box)->watch().listenerCount();
        }
    }
    const app::ServiceLocator& registry = app::sl();
    if (registry.has<services::LibraryService>()) {
        counts["library"] = registry.get<services::LibraryService>().listenerCount();
    }
    if (registry.has<services::SettingsManager>()) {
        counts["settings"] = registry.get<services::SettingsManager>().listenerCount();
    }
    if (registry.has<services::MediaPlayer>()) {
        const auto& player = registry.get<services::MediaPlayer>();
        counts["player"] = player.listenerCount();
        counts["player current song"] = player.currentSongNotifier.listenerCount();
        counts["player current index"] = player.currentIndexNotifier.listenerCount();
        counts["player button"] = player.buttonState.listenerCount();
        counts["player loop mode"] = player.loopMode.listenerCount();
        counts["player progress"] = player.progressNotifier.listenerCount();
    }
    return counts;
}

// Boxes that are not open are passed over, so this can be called again, or before any program has
// run. It closes only the boxes named in `kStartupBoxes`.
void closeStore() {
    for (const char* name : app::kStartupBoxes) {
        const QString box = QString::fromLatin1(name);
        if (larder::Larder().isBoxOpen(box)) {
            test::run(larder::Larder().box(box)->close());
        }
    }
}

void seedSettings(const QString& dataFolder, const QString& key, const Value& value) {
    // A program that ended leaves its boxes open, and an open box is what a
    // later open of its name gives: closed, the seed and the next program's
    // start open the boxes of `dataFolder`.
    closeStore();
    // The folder is set before the box is opened, so that `SETTINGS` opens there. The box is
    // closed again below, for the program to open it itself.
    test::run(larder::LarderX::initInAppDirectory(QDir(dataFolder).filePath(u"database"_s)));
    const std::shared_ptr<larder::Box> settings = test::run(larder::Larder().openBox(u"SETTINGS"_s));
    test::run(settings->put(key, value));
    test::run(settings->close());
}

void EndToEnd::SetUp() {
    // The store registers its boxes by name, whatever their folder: a box an
    // earlier case's program left open would stand for this case's own.
    closeStore();
    // A first start would lay the support dialog over the window: the
    // program starts as a later start does, the dialog seen already.
    seedSettings(home_.file(u"data"_s), u"has_seen_support_dialog"_s, true);
    song_ = home_.file(u"tone.webm"_s);
    test::generateTone(song_, {.seconds = kToneSeconds, .frequencyHz = kToneHz, .sampleRate = 48000});
    // The size is read from the file, so the tone must have been generated by now. The stream's
    // path is also the one servePaced answers on, and the two have to agree.
    const unspool::test::FakeAudioStream stream{
        .tag = 251, .bitrate = 64000, .size = QFileInfo(song_).size(), .path = u"/media/tone.webm"_s};
    video_.streams({stream});
    servePaced(video_.server, stream.path, song_);
    // Only the path is chosen here; options() hands it to the program as its audio file.
    pcm_ = home_.file(u"played.pcm"_s);
}

// Checks every address recorded during the case, so a stray request fails it even when nothing
// else noticed. The query and user details are left out of the message to keep them from the test
// log.
void EndToEnd::TearDown() {
    for (const QUrl& url : requests_.urls()) {
        EXPECT_TRUE(isLoopback(url)) << "a request left the loopback: "
                                     << url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toStdString();
    }
}

QQuickWindow* EndToEnd::startWindow(app::ProgramHandle& program) { return startShown(program, options()); }

// Unlike searchFromTheRail, this does not click the field: opening the search page must give it
// the focus by itself, or the start counts as failed.
QQuickWindow* EndToEnd::startAndSearch(app::ProgramHandle& program) {
    QQuickWindow* window = startWindow(program);
    if (window == nullptr) {
        return nullptr;
    }
    QQuickItem* root = window->contentItem();
    click(window, findItem(root, u"rail1"_s));
    QQuickItem* field = nullptr;
    if (!test::runUntil([&] { return (field = findItem(root, u"searchField"_s)) != nullptr; }) ||
        !test::runUntil([&] { return field->hasActiveFocus(); }, 3s)) {
        ADD_FAILURE() << "the search page shows no focused field";
        return nullptr;
    }
    typeText(window, kQuery);
    QTest::keyClick(window, Qt::Key_Return);
    if (!test::runUntil([&] { return findItem(root, u"songTile"_s) != nullptr; })) {
        ADD_FAILURE() << "no song row in the results";
        return nullptr;
    }
    return window;
}

// The order matters: the old program goes first, then the boxes it left open are closed, then the
// router, which outlives the program, forgets its page. The new start uses the same folders, so it
// finds what the old program stored.
QQuickWindow* EndToEnd::restartWindow(app::ProgramHandle& program) {
    program.reset();
    closeStore();
    app::Router::instance().reset();
    return startWindow(program);
}

app::StartupOptions EndToEnd::options() const {
    app::StartupOptions options;
    options.dataFolder = home_.file(u"data"_s);
    options.downloadsFolder = home_.file(u"downloads"_s);
    options.musicOrigin = music_.server.baseUrl().toString(QUrl::StripTrailingSlash);
    options.videoOrigin = video_.server.baseUrl().toString(QUrl::StripTrailingSlash);
    // The charts ask the music service's fake, which refuses them all but
    // has a picture for the default chart icon: the home page's cards show
    // it, and no image fails to load.
    const QString music = music_.server.baseUrl().toString(QUrl::StripTrailingSlash);
    // The origin was taken without its trailing slash, so adding a path that begins with one does
    // not double it.
    options.chartsHost = music + u"/catalogue-charts"_s;
    options.chartPagesHost = music + u"/chart-pages"_s;
    // Nothing answers here: a lookup, the release feed or an import fails
    // at once, never reaching a real host.
    options.lyricsBase = u"http://127.0.0.1:9/"_s;
    options.releaseFeed = u"http://127.0.0.1:9/releases"_s;
    options.catalogueApiBase = u"http://127.0.0.1:9/catalogue"_s;
    options.catalogueTokenUrl = u"http://127.0.0.1:9/catalogue-token"_s;
    options.audioOutput = u"pcm"_s;
    options.audioFile = pcm_;
    options.fontFolder = QString::fromUtf8(build::kFontFolder);
    return options;
}

// Software rendering is the rule: only the exact value `default` turns it off, and an unset
// variable leaves it on.
bool onSoftwareSceneGraph() { return qEnvironmentVariable("TUNORA_E2E_SCENE_GRAPH") != u"default"_s; }

// Qt takes this choice only before the first window sets up its scene graph, so the call belongs
// before any program starts.
void chooseSceneGraph() {
    if (onSoftwareSceneGraph()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

// The suffix keeps pictures from the two renderers apart, so that one run does not overwrite the
// other's.
QString sceneGraphShot(const QString& name) { return onSoftwareSceneGraph() ? name : name + u"-default"_s; }

QRectF sceneRectOf(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// Neither wait reports a failure: if the window never takes the size, the caller goes on with the
// size it has.
void resizeAndSettle(QQuickWindow* window, int width, int height) {
    window->resize(width, height);
    test::runUntil([&] { return window->width() == width && window->height() == height; }, 2s);
    // The predicate never holds, so the full 300 ms pass and the layout can follow the new size.
    test::runUntil([] { return false; }, 300ms);
}

// Whether a shown item under `root` reads `text`.
bool showsText(QQuickItem* root, const QString& text) {
    if (root == nullptr || !root->isVisible()) {
        return false;
    }
    if (root->property("text").toString() == text) {
        return true;
    }
    const QList<QQuickItem*> children = root->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* child) { return showsText(child, text); });
}

QQuickWindow* startShown(app::ProgramHandle& program, app::StartupOptions options, int width) {
    // The handle goes to the caller before any check, so after a null return the caller still owns
    // a started program and has to end it. The window belongs to that program and must not be used
    // after the handle is reset.
    program = test::run(app::startProgram(std::move(options)), 60s);
    QQuickWindow* window = app::programWindow(*program);
    if (window == nullptr) {
        ADD_FAILURE() << "the program shows no window";
        return nullptr;
    }
    window->resize(width, 800);
    if (!QTest::qWaitForWindowExposed(window)) {
        ADD_FAILURE() << "the window is not shown";
        return nullptr;
    }
    return window;
}

QQuickWindow* startPlaying(app::ProgramHandle& program, const app::StartupOptions& options) {
    QQuickWindow* window = startShown(program, options);
    if (window == nullptr) {
        return nullptr;
    }
    if (!playFromSearch(window)) {
        ADD_FAILURE() << "the song found by search does not play";
        return nullptr;
    }
    return window;
}

// The language is set back even when there is no program, as the next case would otherwise inherit
// it. The pause comes before the reset, while the player can still be reached through the service
// locator.
void stopPlaying(app::ProgramHandle& program) {
    l10n::applyInterfaceLanguage(u"en"_s);
    if (program != nullptr) {
        app::sl().get<services::MediaPlayer>().player().pause();
    }
    program.reset();
}

void serveWatchNext(FakeMusicService& music) {
    QByteArray next = test::readFile(QStringLiteral(TUNORA_E2E_DATA "/next.json"));
    // The recorded answer holds placeholders, because the fake server's address is known only at
    // run time. They are filled in before the route is set.
    next.replace("@ORIGIN@", music.server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8());
    next.replace("@TITLE@", kTitle.toUtf8());
    next.replace("@VIDEO_ID@", kVideoId.toUtf8());
    music.server.on("POST", u"/youtubei/v1/next"_s, FakeMusicService::json(next));
}

void queueSongLike(const QString& videoId, const QString& title) {
    auto& player = app::sl().get<services::MediaPlayer>();
    // The new entry starts from the current song, so a song must be playing or chosen. The deep
    // copy keeps the changed id and title out of that song's own data.
    Map song = player.currentSongNotifier.value()->extras.toMap().deepCopy();
    song.insert(u"videoId"_s, videoId);
    song.insert(u"title"_s, title);
    test::run(player.addToQueue(song), std::chrono::seconds(10));
}

// SetUp() is called by hand and comes first, because options() passes on paths and servers that it
// prepares. `adjust` may be empty; otherwise it changes the options before the one start that the
// session's cases share.
SharedSession::SharedSession(const Adjust& adjust) {
    SetUp();
    app::StartupOptions startup = options();
    if (adjust) {
        adjust(startup);
    }
    program = test::run(app::startProgram(std::move(startup)), 60s);
}

QString SharedSession::origin() const { return music_.server.baseUrl().toString(QUrl::StripTrailingSlash); }

// Brings the shared window back to a light theme and 1280 by 800, since an earlier case may have
// left either changed.
QQuickWindow* showSharedWindow(const app::ProgramHandle& program) {
    QQuickWindow* window = program != nullptr ? app::programWindow(*program) : nullptr;
    if (window == nullptr) {
        ADD_FAILURE() << "the program shows no window";
        return nullptr;
    }
    setDarkTheme(false);
    window->resize(1280, 800);
    if (!QTest::qWaitForWindowExposed(window)) {
        ADD_FAILURE() << "the window is not shown";
        return nullptr;
    }
    return window;
}

namespace {

// The catcher's state: QmlWarnings installs the handler and removes it.
QMutex& warningsMutex() {
    static QMutex m;
    return m;
}
QStringList& caughtWarnings() {
    static QStringList list;
    return list;
}
QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Any one of three signs marks a message as coming from QML: the source file, a QML position in
// the text, or the category. Debug and info messages are not collected, but every message goes on
// to the earlier handler, so the log stays whole.
void catchQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString file = QString::fromUtf8(context.file != nullptr ? context.file : "");
    const QString category = QString::fromUtf8(context.category != nullptr ? context.category : "");
    if (type != QtDebugMsg && type != QtInfoMsg &&
        (file.endsWith(u".qml"_s) || message.contains(u".qml:"_s) || category.startsWith(u"qml"_s) ||
         category.startsWith(u"js"_s))) {
        // The lock ends with this block, before the earlier handler runs, so a message logged from
        // within that handler does not wait on a mutex this thread holds.
        const QMutexLocker lock(&warningsMutex());
        caughtWarnings().append(message);
    }
    if (previousHandler() != nullptr) {
        previousHandler()(type, context, message);
    }
}

}  // namespace

// Starts from an empty list, so warnings from an earlier catcher are not counted. The list and the
// saved handler are shared, so only one catcher may live at a time.
QmlWarnings::QmlWarnings() {
    const QMutexLocker lock(&warningsMutex());
    caughtWarnings().clear();
    previousHandler() = qInstallMessageHandler(&catchQmlWarning);
}

QmlWarnings::~QmlWarnings() { qInstallMessageHandler(previousHandler()); }

// Despite the name, the warnings stay in the list: a second call returns them again along with
// newer ones.
QStringList QmlWarnings::taken() const {
    const QMutexLocker lock(&warningsMutex());
    return caughtWarnings();
}

}  // namespace tunora::e2e

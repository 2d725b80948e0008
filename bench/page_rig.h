#pragma once

// The real program in this process, for the pages' benchmarks: its start-up
// and window against the end-to-end kit's loopback fake of the music service
// (whose "/art/" answers every picture), over a data folder seeded before
// the start. Beside it the window's frame figures: the first frame showing
// something, and the cost of each frame while a list is flicked. Needs the
// program's application object (makeApplication) and a display (xvfb-run).

#include "app/startup/startup.h"
#include "e2e_kit.h"
#include "larder/box/box.h"
#include "platform/value/value.h"
#include "playback_rig.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace tunora::bench {

class PageRig {
  public:
    PageRig();
    ~PageRig();

    // The program's data folder; seed() writes into it before start().
    QString dataFolder() const { return home.file(QStringLiteral("data")); }
    // Writes the entries into the named boxes of the data folder's store,
    // the support dialog marked as seen (as a later start finds it).
    void seed(const std::map<QString, larder::BoxEntries>& boxes) const;
    // Starts the program, `configure` changing its options first, and shows
    // its window at 1280 by 800; `watch` gets the window as soon as it
    // exists, before it is shown (and the Home tab asks for its feed).
    void start(const std::function<void(app::StartupOptions&)>& configure = {},
               const std::function<void(QQuickWindow*)>& watch = {});

    QQuickWindow* window() const { return window_; }
    QQuickItem* root() const;
    QString origin() const;

    test::TempDir home;
    e2e::FakeMusicService music;

  private:
    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
};

// Runs `body` inside the application's event loop, as the program's work
// runs: objects its steps delete later (the delegates a list lets go) go
// once the loop is back, as in the program, rather than piling up until the
// end. Gives back the loop's status (0).
int runInEventLoop(const std::function<void()>& body);

// The time of the first frame the window shows at which `shows()` holds,
// the loop run until then; nothing when none did within `limit`.
std::optional<Clock::time_point> firstFrameShowing(
    QQuickWindow* window, const std::function<bool()>& shows,
    std::chrono::milliseconds limit = std::chrono::seconds(20));

// Frame durations in milliseconds, with the figures printed of them.
struct FrameTimes {
    std::vector<double> millis;
    // Of a stepped flick: the delegates each frame made (items new in the
    // list's content).
    std::vector<int> made;
    // Of a stepped flick: the part of each frame that went on the move
    // itself (the list building the delegates coming into view), before the
    // window's polish, sync and render.
    std::vector<double> moving;
    double longest() const;
    // The duration that `share` (0.95, 0.99) of the frames stay within.
    double percentile(double share) const;
    int over(double limit) const;
    // The frames that made delegates (true) or none (false).
    FrameTimes making(bool delegates) const;
};

// A flick of the list `view` at `pixelsPerSecond`, one 60 Hz frame after the
// other, down for `seconds` (or to the end) and up again as far: each step
// moves contentY by what the flick's animation would in a frame, then has
// the window draw the frame at once. A frame's time runs from the move to
// the frame on the screen: the delegates coming into view built, the scene
// graph's sync and the render. Between steps the loop runs until the next
// frame is due (pictures arriving, the window's own frames). The steps
// being the pace, the window's frame pacer is off meanwhile.
FrameTimes steppedFlick(QQuickWindow* window, QQuickItem* view, double pixelsPerSecond,
                        double seconds);

// A flick the list's own animation runs, started as a finger released at
// `pixelsPerSecond` starts it (Flickable.flick), until the list rests: the
// gaps between the frames it showed (16.7 ms apart at 60 Hz; a longer gap
// is a frame the window missed).
FrameTimes animatedFlick(QQuickWindow* window, QQuickItem* view, double pixelsPerSecond);

// The visible items of that objectName under `root`.
int countItems(QQuickItem* root, const QString& name);

// Prints a flick's figures, with the aim beside them.
void printFlick(const char* what, const FrameTimes& stepped, const FrameTimes& animated);

// Resident memory and the heap in use now, as one line.
void printMemory(const char* when);

// The memory with the page shown, a stepped and an animated flick of `list`
// at 6000 and 8000 px/s (back at the top between them), and the memory after.
void measureFlicks(QQuickWindow* window, QQuickItem* list);

}  // namespace tunora::bench

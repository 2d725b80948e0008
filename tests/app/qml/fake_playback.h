#pragma once

// FakePlayback (Tunora.Testing): a PlaybackRig offered to the window as the
// singleton `MediaPlayer`, the way start-up offers the registered service.
// Made with start(), taken back with stop() (or when the object goes).

#include "playback_rig.h"
#include "registered_services.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace tunora::app::test {

class FakePlayback : public QObject {
    Q_OBJECT
  public:
    explicit FakePlayback(QObject* parent = nullptr);
    ~FakePlayback() override;

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // Registers the rig's client in sl() for the page's song lookups, or
    // empties the registry (as stop() does).
    Q_INVOKABLE void offerClient(bool offered);
    // Registers the rig's playback service in sl() as well, for the views
    // that take it from there (the queue drawer's rows); until stop().
    Q_INVOKABLE void offerPlayer();
    Q_INVOKABLE void queue(const QStringList& videoIds, int index = 0);
    // One song, a Value's map as TestKit.value makes it, as the only entry.
    Q_INVOKABLE void queueSong(const QVariant& song);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void setState(const QString& processing, bool playing);
    Q_INVOKABLE void setProgress(double position, double buffered, double duration);
    // The audio player's calls since the last queue(), clear(), setState()
    // or takeCalls().
    Q_INVOKABLE QStringList takeCalls();
    Q_INVOKABLE int currentIndex() const;
    // The keys of the "FAVOURITES" record of a video id ([] without one).
    Q_INVOKABLE QStringList favouriteKeys(const QString& videoId) const;
    // Runs the queued events (the streams deliver from the loop).
    Q_INVOKABLE void settle();

  private:
    std::unique_ptr<PlaybackRig> rig_;
    // While the rig's client is registered; before the rig goes.
    std::optional<RegisteredServices> offered_;
};

}  // namespace tunora::app::test

/*
 * Runs a playback rig for the QML tests and lends its player to the media player provider between
 * start() and stop(). Calls made while no rig exists do nothing or return an empty result, so a
 * test calls start() first. Registry entries live in a separate holder that is emptied before the
 * rig goes, since they refer to the rig's own objects.
 */
#include "qml/fake_playback.h"

#include "app/providers/media_player_provider.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "support/event_loop.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app::test {

FakePlayback::FakePlayback(QObject* parent) : QObject(parent) {}

FakePlayback::~FakePlayback() { stop(); }

void FakePlayback::start() {
    // A second start() first takes down the old rig, so its calls and queue don't carry over.
    stop();
    rig_ = std::make_unique<PlaybackRig>();
    MediaPlayerProvider::instance().attach(&rig_->player());
}

void FakePlayback::stop() {
    if (rig_) {
        // Detach first: the provider was given the address of the rig's player, which dies with
        // the rig.
        MediaPlayerProvider::instance().attach(nullptr);
        offered_.reset();
        rig_.reset();
    }
}

void FakePlayback::offerClient(bool offered) {
    // Starts from an empty registry, which also drops a player added by offerPlayer(); so call
    // offerClient(true) before offerPlayer() to have both.
    offered_.reset();
    if (offered && rig_) {
        offered_.emplace();
        offered_->add(rig_->client(), u"DEVuduv"_s);
    }
}

void FakePlayback::offerPlayer() {
    if (!rig_) {
        return;
    }
    if (!offered_) {
        offered_.emplace();
    }
    offered_->add(rig_->player(), u"MediaPlayer"_s);
}

void FakePlayback::queue(const QStringList& videoIds, int index) {
    if (rig_) {
        rig_->queue(videoIds, index);
    }
}

void FakePlayback::queueSong(const QVariant& song) {
    if (rig_) {
        rig_->queueSongs(QList<Map>{fromVariant(song).toMap()});
    }
}

void FakePlayback::clear() {
    if (rig_) {
        rig_->clear();
    }
}

void FakePlayback::setState(const QString& processing, bool playing) {
    if (rig_) {
        rig_->setState(processing, playing);
    }
}

void FakePlayback::setProgress(double position, double buffered, double duration) {
    if (rig_) {
        // Fractions of a millisecond are cut off: 1500.9 becomes 1500.
        rig_->audio().setPosition(Milliseconds(qint64(position)));
        rig_->audio().setBuffered(Milliseconds(qint64(buffered)));
        rig_->audio().setDuration(Milliseconds(qint64(duration)));
        tunora::test::drainEvents();
    }
}

QStringList FakePlayback::takeCalls() {
    if (!rig_) {
        return {};
    }
    return std::exchange(rig_->audio().calls, QStringList());
}

// -1 stands both for no rig and for no current entry.
int FakePlayback::currentIndex() const { return rig_ ? rig_->audio().currentIndex().value_or(-1) : -1; }

QStringList FakePlayback::favouriteKeys(const QString& videoId) const {
    if (!rig_) {
        return {};
    }
    const Value record = rig_->favourite(videoId);
    return record.isMap() ? record.toMap().keys() : QStringList();
}

void FakePlayback::settle() { tunora::test::drainEvents(); }

}  // namespace tunora::app::test

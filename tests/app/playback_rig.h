#pragma once

// The playback service of the window's tests: the real MediaPlayer over the
// recording fake of the audio player, with the store in a temporary folder
// ("SETTINGS", "FAVOURITES") and a client of a loopback fake service that
// nothing asks. The rig is process-wide state (the store), so one lives at
// a time.

#include "services/media_player/media_player.h"
#include "support/fake_http_server.h"
#include "support/media_player_kit.h"
#include "support/temp_dir.h"

#include <QStringList>

#include <memory>

namespace tunora::larder {
class Box;
}
namespace tunora::services {
class SettingsManager;
}
namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::app::test {

class PlaybackRig {
  public:
    // `artwork`: the loopback server serves the songs' artwork (else every
    // artwork address answers 404 and the views show their placeholder).
    explicit PlaybackRig(bool artwork = false);
    ~PlaybackRig();
    PlaybackRig(const PlaybackRig&) = delete;
    PlaybackRig& operator=(const PlaybackRig&) = delete;

    services::MediaPlayer& player() { return *player_; }
    services::test::RecordingAudioPlayer& audio() { return *audio_; }
    // Its fake service answers every song-details request ("player") with
    // the song "v", "Found song" by "Someone".
    devuduv::DEVuduv& client() { return *client_; }

    // A song map as the parsers make it ("Song <id>", one artist), its
    // artwork served by the rig's loopback server.
    Map songMap(const QString& videoId) const;

    // Puts these songs ("Song <id>", one artist) into the player's queue at
    // `index`, as the service makes entries, and forgets the calls so far.
    void queue(const QStringList& videoIds, int index = 0);
    // Puts these song maps into the queue as they are.
    void queueSongs(const QList<Map>& songs, int index = 0);
    // The "FAVOURITES" record of a video id, or null.
    Value favourite(const QString& videoId) const;
    // The queue emptied.
    void clear();
    // The player's state: "loading", "buffering", "ready", "idle" or
    // "completed", and whether it plays.
    void setState(const QString& processing, bool playing);

  private:
    tunora::test::TempDir dir_;
    tunora::test::FakeHttpServer service_;
    std::shared_ptr<larder::Box> settingsBox_;
    std::shared_ptr<larder::Box> favouritesBox_;
    std::unique_ptr<devuduv::DEVuduv> client_;
    std::unique_ptr<services::SettingsManager> settings_;
    services::test::RecordingAudioPlayer* audio_ = nullptr;
    std::unique_ptr<services::MediaPlayer> player_;
};

}  // namespace tunora::app::test

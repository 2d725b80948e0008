#pragma once

// NowPlayingCubit: the now-playing page's holder. A page opened with a video
// id asks it for that song: loadAndPlay() looks the song up on the music
// service (the registry's client) and hands it to the playback service the
// media player's provider is attached to.
//
// States (PageCubit's): Loading until the lookup ends, then Success once the
// song went to the player, or Error when the id is empty, the lookup found
// nothing or failed, or no client or player is there. The song is played
// also when the page that asked is gone (the holder closed or destroyed);
// only the state is not published then.

#include "app/holders/page_cubit.h"

#include <QPointer>
#include <QString>

namespace tunora::app {

class NowPlayingCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit NowPlayingCubit(QObject* parent = nullptr);

    Q_INVOKABLE void loadAndPlay(const QString& videoId);

  private:
    // Outlives the holder: it touches the holder only while the ticket is
    // live.
    static Task<> lookUpAndPlay(QPointer<NowPlayingCubit> self, Ticket ticket, QString videoId);
};

}  // namespace tunora::app

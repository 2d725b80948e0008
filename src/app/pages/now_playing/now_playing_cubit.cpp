/*
 * Looks a song up by video id and hands its details to the player. The ticket decides only whether
 * the page hears the outcome; a song found is played either way.
 */
#include "app/pages/now_playing/now_playing_cubit.h"

#include "app/providers/media_player_provider.h"
#include "app/registry/service_locator.h"
#include "devuduv/devuduv.h"
#include "services/media_player/media_player.h"

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& lookupLog() {
    static const Logger logger("NowPlaying");
    return logger;
}

}  // namespace

NowPlayingCubit::NowPlayingCubit(QObject* parent) : PageCubit("NowPlaying", parent) {}

Task<> NowPlayingCubit::lookUpAndPlay(QPointer<NowPlayingCubit> self, Ticket ticket, QString videoId) {
    std::optional<devuduv::ItemMap> song;
    try {
        // A lookup that throws leaves song empty and so shares the branch of an answer without a
        // song.
        song = co_await sl().get<devuduv::DEVuduv>().getSongDetails(videoId);
    } catch (const std::exception& error) {
        lookupLog().warning(u"No details of "_s + videoId + u": "_s + QString::fromUtf8(error.what()));
    }
    // The player is the one attached when the answer comes: the page may be
    // gone by then, the song still plays.
    services::MediaPlayer* player = MediaPlayerProvider::instance().service();
    if (!song || player == nullptr) {
        // The QPointer is null once the page is destroyed, so self is used only behind the ticket
        // check.
        if (ticket.live()) {
            self->publishError(u"No song of "_s + videoId);
        }
        co_return;
    }
    // Not awaited: the success below means playing was started, not that it worked.
    detach(player->playSong(std::move(*song)), "playing a song");
    if (ticket.live()) {
        self->publishSuccess();
    }
}

void NowPlayingCubit::loadAndPlay(const QString& videoId) {
    if (videoId.isEmpty()) {
        // Called for its effect alone: an earlier lookup can no longer publish over this error.
        newRequest();
        publishError(u"No song to look up"_s);
        return;
    }
    start(lookUpAndPlay(this, newRequest(), videoId), "Looking a song up");
}

}  // namespace tunora::app

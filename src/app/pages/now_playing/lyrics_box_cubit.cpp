/*
 * Turns the panel's song map into lyrics to show. setSong takes a new ticket when the video id
 * changes, then either replays a remembered answer through recall or starts fetch. Both check the
 * ticket after their wait and end in show, which picks the view, and report, which drops the data
 * of the other views and emits the signals. The remembered answers belong to the process, not to
 * one panel, and have no lock, so the panels must share a thread. The display lock follows
 * hasLyrics_ and the player's button state.
 */
#include "app/pages/now_playing/lyrics_box_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/value_variant.h"
#include "platform/share/wake_lock.h"
#include "services/lyrics/lyrics_service.h"
#include "services/media_player/media_player.h"

#include <algorithm>
#include <list>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// Empty text and values of another kind count as missing, so a title of "" ends in no lookup.
std::optional<QString> textAt(const Value& map, const QString& key) {
    const Value& value = map[key];
    if (value.isText() && !value.toText().isEmpty()) {
        return value.toText();
    }
    return std::nullopt;
}

// Counts UTF-16 units: a title of 300 keeps its first 256. A missing text stays missing.
std::optional<QString> bounded(std::optional<QString> text) {
    if (text && text->size() > LyricsBoxCubit::kLookupText) {
        text->truncate(LyricsBoxCubit::kLookupText);
    }
    return text;
}

// The answers kept, by video id, the newest last.
std::list<std::pair<QString, services::Lyrics>>& answers() {
    static std::list<std::pair<QString, services::Lyrics>> kept;
    return kept;
}

// A hit moves to the end, so the front is the answer unused for longest. The splice relinks the
// node without copying it, and the caller gets its own copy, which a later eviction cannot touch.
std::optional<services::Lyrics> answerOf(const QString& videoId) {
    auto& kept = answers();
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const auto& entry) { return entry.first == videoId; });
    if (found == kept.end()) {
        return std::nullopt;
    }
    // The newest again.
    kept.splice(kept.end(), kept, found);
    return kept.back().second;
}

// The old entry of the id goes first, so an id is held once and a repeat evicts no other song.
// With 32 kept, a 33rd id drops the front one.
void keepAnswer(const QString& videoId, const services::Lyrics& lyrics) {
    auto& kept = answers();
    kept.remove_if([&](const auto& entry) { return entry.first == videoId; });
    kept.emplace_back(videoId, lyrics);
    while (kept.size() > std::size_t(LyricsBoxCubit::kRemembered)) {
        kept.pop_front();
    }
}

}  // namespace

LyricsBoxCubit::LyricsBoxCubit(QObject* parent) : PageCubit("LyricsBox", parent) {
    // Either service may be absent; its pointer then stays null, which the later uses check for.
    if (sl().has<WakeLock>()) {
        wakeLock_ = &sl().get<WakeLock>();
    }
    if (sl().has<services::MediaPlayer>()) {
        player_ = &sl().get<services::MediaPlayer>();
        // The listener captures this, so detach() must remove it before the object goes.
        buttonToken_ = player_->buttonState.addListener([this] { updateWakeLock(); });
    }
}

LyricsBoxCubit::~LyricsBoxCubit() { detach(); }

void LyricsBoxCubit::closing() { detach(); }

// Runs from both closing() and the destructor; the nulled pointers make the second run do nothing.
void LyricsBoxCubit::detach() {
    if (player_ != nullptr) {
        player_->buttonState.removeListener(buttonToken_);
        player_ = nullptr;
    }
    if (wakeLock_ != nullptr) {
        wakeLock_->disable();
        wakeLock_ = nullptr;
    }
}

void LyricsBoxCubit::forgetAnswers() { answers().clear(); }

QString LyricsBoxCubit::plainText() const { return u"\n"_s + plain_ + u"\n"_s; }

void LyricsBoxCubit::setSong(const QVariant& song) {
    if (isClosed()) {
        return;
    }
    const Value map = fromVariant(song);
    const QString videoId = map.isMap() ? map[u"videoId"_s].textOr() : QString();
    // Stored and signalled before the id is compared, so a new map of the same song still reaches
    // the property's readers.
    song_ = song;
    Q_EMIT songChanged();
    // An empty id never counts as the same song, so it goes on to report a failure each time.
    if (videoId == videoId_ && !videoId.isEmpty()) {
        return;
    }
    videoId_ = videoId;
    // Taken before the early returns below, so a lookup under way goes stale even when the new
    // song has nothing to look up.
    Ticket ticket = newRequest();
    if (hasLyrics_) {
        hasLyrics_ = false;
        Q_EMIT hasLyricsChanged();
    }
    updateWakeLock();

    const std::optional<QString> title = map.isMap() ? bounded(textAt(map, u"title"_s)) : std::nullopt;
    if (videoId.isEmpty() || !title) {
        setLooking(false);
        report(false, Kind::Failed);
        return;
    }
    if (std::optional<services::Lyrics> kept = answerOf(videoId)) {
        setLooking(true);
        start(recall(std::move(ticket), std::move(*kept)), "the lyrics kept");
        return;
    }
    std::optional<QString> album;
    std::optional<QString> artist;
    // If the item cannot be built, album and artist stay empty and the lookup goes on with the
    // title alone.
    try {
        const MediaItem item = services::mediaItemOf(map.toMap());
        album = bounded(item.album);
        artist = bounded(item.artist);
    } catch (const std::exception& error) {
        logFailure("the song's details", describe(error));
    }
    setLooking(true);
    start(fetch(std::move(ticket), videoId, std::move(album), std::move(artist), *title), "the lyrics lookup");
}

Task<> LyricsBoxCubit::fetch(Ticket ticket, QString videoId, std::optional<QString> album,
                             std::optional<QString> artist, QString title) {
    if (!sl().has<services::LyricsService>()) {
        report(false, Kind::Failed);
        setLooking(false);
        co_return;
    }
    services::LyricsService& service = sl().get<services::LyricsService>();
    try {
        // The playback service's media items carry no duration.
        const services::Lyrics lyrics =
            co_await service.getLyrics(std::move(album), std::move(artist), std::nullopt, std::move(title));
        // Kept before the ticket is checked: an answer that comes after the song changed still
        // serves a return to it. keepAnswer touches no member, unlike the steps after the check.
        keepAnswer(videoId, lyrics);
        if (!ticket.live()) {
            co_return;
        }
        setLooking(false);
        show(lyrics);
    } catch (const std::exception& error) {
        if (!ticket.live()) {
            co_return;
        }
        logFailure("the lyrics lookup", describe(error));
        setLooking(false);
        report(false, Kind::Failed);
    }
}

Task<> LyricsBoxCubit::recall(Ticket ticket, services::Lyrics lyrics) {
    // On the next pass, as a lookup's answer comes: the page listens from
    // when the panel is complete.
    co_await delay(std::chrono::milliseconds(0));
    if (!ticket.live()) {
        co_return;
    }
    setLooking(false);
    show(lyrics);
}

// Synced lines win over plain text. The sort is what lets lineAt search by halves, and texts_ and
// times_ are filled together so that one index names the same line in both.
void LyricsBoxCubit::show(const services::Lyrics& lyrics) {
    QList<services::ParsedLyric> parsed = lyrics.parsed ? lyrics.parsed->lyrics : QList<services::ParsedLyric>();
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const services::ParsedLyric& a, const services::ParsedLyric& b) { return a.time < b.time; });
    texts_.clear();
    times_.clear();
    for (const services::ParsedLyric& line : parsed) {
        texts_.append(line.text);
        times_.append(line.time);
    }
    plain_ = lyrics.plainLyrics == kStandIn ? QString() : lyrics.plainLyrics;
    if (!texts_.isEmpty()) {
        report(true, Kind::Synced);
    } else if (!plain_.isEmpty()) {
        report(true, Kind::Plain);
    } else {
        report(false, Kind::Empty);
    }
}

// The data, kind_ and hasLyrics_ are each set before their signals, so a handler reads the new
// state. hasLyricsChanged goes out on a change, lyricsLoaded on every report.
void LyricsBoxCubit::report(bool found, Kind kind) {
    if (kind != Kind::Synced) {
        texts_.clear();
        times_.clear();
    }
    if (kind != Kind::Plain) {
        plain_.clear();
    }
    kind_ = kind;
    Q_EMIT shownChanged();
    if (found != hasLyrics_) {
        hasLyrics_ = found;
        Q_EMIT hasLyricsChanged();
    }
    publishSuccess();
    Q_EMIT lyricsLoaded(found);
    updateWakeLock();
}

void LyricsBoxCubit::setLooking(bool looking) {
    if (looking != looking_) {
        looking_ = looking;
        Q_EMIT lookingChanged();
    }
}

// Works the state out afresh at each call, so callers need not know what changed. Without a player
// the display is never held.
void LyricsBoxCubit::updateWakeLock() {
    if (isClosed() || wakeLock_ == nullptr) {
        return;
    }
    if (hasLyrics_ && player_ != nullptr && player_->buttonState.value() == services::ButtonState::playing) {
        wakeLock_->enable();
    } else {
        wakeLock_->disable();
    }
}

// upper_bound finds the first later line, and the one before it is current. With times 1000, 3000
// and 5000, position 3000 finds index 2 and gives 1; position 500 finds the start and gives 0, as
// an empty list does.
int LyricsBoxCubit::lineAt(const QList<std::chrono::milliseconds>& times, std::chrono::milliseconds position) {
    const auto later = std::upper_bound(times.begin(), times.end(), position);
    return later == times.begin() ? 0 : int(later - times.begin()) - 1;
}

int LyricsBoxCubit::lineAt(double positionMs) const {
    // The cast drops the fraction: 2999.9 becomes 2999, so a line at 3000 is not current yet.
    return lineAt(times_, std::chrono::milliseconds(qint64(positionMs)));
}

double LyricsBoxCubit::timeOf(int index) const {
    return index >= 0 && index < times_.size() ? double(times_[index].count()) : 0.0;
}

void LyricsBoxCubit::seekToLine(int index) {
    // times_ is empty unless synced lines are shown, so the range check also rules out the other
    // views.
    if (isClosed() || player_ == nullptr || index < 0 || index >= times_.size()) {
        return;
    }
    player_->player().seek(times_[index]);
}

}  // namespace tunora::app

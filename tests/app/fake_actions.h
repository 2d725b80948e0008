/*
 * Stands in for the program's actions in view tests: a call is noted in a public container and
 * nothing is really played, downloaded or sent. Tests steer the answers through other public
 * members, filled before the view acts: the search result or its failure, the pages that follow,
 * the user's playlists and the import states. The library is the one piece of state that calls
 * both read and change, so a toggle shows in later lookups. Methods returning a task complete with
 * canned text or data.
 */
#pragma once

// FakeActions: records what the views ask of the program; installed as the
// process-wide ItemActions for its lifetime.

#include "app/views/item_actions.h"

#include <QStringList>

#include <deque>
#include <utility>
#include <vector>

namespace tunora::app {

class FakeActions : public ItemActions {
  public:
    // Construction installs the object and destruction sets null instead of restoring an earlier
    // one, so keep one instance alive at a time and let it outlive the views that use it.
    FakeActions() { setItemActions(this); }
    ~FakeActions() override { setItemActions(nullptr); }

    void playSong(Map song) override { played.push_back(song); }
    // Both lists grow together, so playedFrom[i] is the start index that came with playedAll[i].
    void playAll(List songs, int index) override {
        playedAll.push_back(songs);
        playedFrom.push_back(index);
    }
    Task<> startPlaylistSongs(Map endpoint) override {
        playlists.push_back(endpoint);
        co_return;
    }
    void playNext(Map item) override { nexts.push_back(item); }
    void addToQueue(Map item) override { queued.push_back(item); }
    void startRelated(Map item, bool isArtist) override { radios.push_back({item, isArtist}); }
    void downloadSong(Map song) override { downloads.push_back(song); }
    void push(const QString& location, Value extra) override { pushed.push_back({location, extra}); }
    void showMessage(const QString& text) override { messages.append(text); }
    void shareLink(QString link) override { shared.append(link); }
    void openSongWindow(Map item) override { songWindows.push_back(item); }
    void openPlaylistWindow(Map item) override { playlistWindows.push_back(item); }
    Task<Map> searchSongs(QString query) override {
        queries.append(query);
        // The query is already recorded here, so a failed search can still be checked for what was
        // asked.
        if (searchFails) {
            throw Error(QStringLiteral("broken answer"));
        }
        co_return searchAnswer;
    }
    Task<Map> getMoreItems(QString continuation) override {
        continuations.append(continuation);
        // The short wait makes the caller really suspend, which lets a test observe the state in
        // between. The answer is picked afterwards, so one queued during the wait still counts.
        co_await delay(std::chrono::milliseconds(1));
        // Answers are used up in order: with two queued, the third call gets an empty map.
        Map answer = moreAnswers.empty() ? Map() : moreAnswers.front();
        if (!moreAnswers.empty()) {
            moreAnswers.pop_front();
        }
        co_return answer;
    }

    Task<QString> renamePlaylist(QString key, std::optional<QString> name) override {
        renames.push_back({key, name});
        // Only an absent name is refused; the text of a present one is not looked at.
        co_return name ? QStringLiteral("Playlist renamed") : QStringLiteral("Playlist name can't be empty");
    }

    void resumePlayback() override { ++resumes; }
    void downloadPlaylist(Map item) override { playlistDownloads.push_back(item); }
    bool inLibrary(const QString& key) override { return library.contains(key); }
    Task<QString> addToOrRemoveFromLibrary(Map item) override {
        const QString key = item.value(QStringLiteral("playlistId")).textOr();
        if (library.contains(key)) {
            library.remove(key);
            co_return QStringLiteral("Removed from Library");
        }
        library.insert(key, item);
        co_return QStringLiteral("Added to Library");
    }
    Map userPlaylists() override { return ownPlaylists; }
    Task<QString> addToPlaylist(Map song, QString key) override {
        additions.push_back({song, key});
        co_return QStringLiteral("Added to Playlist");
    }
    Task<QString> removeFromPlaylist(Map song, QString key) override {
        removals.push_back({song, key});
        co_return QStringLiteral("Removed from Playlist");
    }
    Task<QString> createPlaylist(QString name, Value song) override {
        creations.push_back({name, song});
        // A blank name is refused, yet the attempt stays in creations. Otherwise the reply depends
        // on the song: title "A" with name "Mix" gives "A added to Mix", and a value that is no
        // map gives "Playlist Mix created".
        if (name.trimmed().isEmpty()) {
            co_return QStringLiteral("Playlist name can't be empty");
        }
        co_return song.isMap() ? song[QStringLiteral("title")].textOr() + QStringLiteral(" added to ") + name
                               : QStringLiteral("Playlist ") + name + QStringLiteral(" created");
    }
    services::ImportService::States importPlaylist(QString link) override {
        imports.append(link);
        return replay(importStates);
    }
    // Static and taking its vector by value, so the running generator owns its states and needs
    // neither the fake nor later changes to importStates.
    static services::ImportService::States replay(std::vector<services::ImportState> states) {
        for (services::ImportState state : states) {
            co_await delay(std::chrono::milliseconds(1));
            co_yield state;
        }
    }

    std::vector<std::pair<QString, std::optional<QString>>> renames;
    int resumes = 0;
    std::vector<Map> playlistDownloads;
    // A test may seed library beforehand; its keys are playlist ids.
    Map library, ownPlaylists;
    std::vector<std::pair<Map, QString>> additions, removals;
    std::vector<std::pair<QString, Value>> creations;
    QStringList imports;
    std::vector<services::ImportState> importStates;
    std::vector<Map> played, playlists, songWindows, playlistWindows, nexts, queued, downloads;
    std::vector<std::pair<Map, bool>> radios;
    std::vector<List> playedAll;
    std::vector<int> playedFrom;
    std::vector<std::pair<QString, Value>> pushed;
    QStringList messages, shared, queries, continuations;
    // Unlike moreAnswers, this is not consumed: repeated searches get the same map.
    Map searchAnswer;
    bool searchFails = false;
    std::deque<Map> moreAnswers;
};

}  // namespace tunora::app

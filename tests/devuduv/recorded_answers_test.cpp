// The recorded real answers go through the parsers: what they know is
// parsed, what they do not know is skipped.

#include "devuduv/helpers/helpers.h"
#include "devuduv/mixins/browsing.h"
#include "devuduv/mixins/parsers.h"
#include "devuduv/mixins/search.h"

#include "test_data.h"

#include <gtest/gtest.h>

#include <map>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::recorded;

// Every item is named and leads somewhere: a video to play or a page to open.
void expectPlayableOrBrowsable(const List& items, const QString& where) {
    for (const Value& item : items) {
        EXPECT_FALSE(item["title"].textOr().isEmpty()) << where.toStdString();
        EXPECT_TRUE(item["videoId"].isText() || item["endpoint"]["browseId"].isText())
            << where.toStdString() << ": " << item["title"].textOr().toStdString();
        EXPECT_TRUE(item["thumbnails"].isList()) << where.toStdString();
    }
}

TEST(RecordedAnswers, SearchGivesItsShelves) {
    TUNORA_NEED_SHARED_FIXTURES();
    const SearchResult result = parseSearchResponse(recorded(u"search_basic_top_result_20231228.json"_s), false);
    EXPECT_TRUE(result["continuation"].isNull());
    const List sections = result["sections"].toList();
    QStringList titles;
    for (const Value& section : sections) {
        titles << section["title"].toText();
        const List items = section["contents"].toList();
        EXPECT_EQ(items.size(), titles.size() == 1 ? 1 : 3) << titles.last().toStdString();
        expectPlayableOrBrowsable(items, titles.last());
        // Every shelf but the top result links to its own search.
        EXPECT_EQ(section.toMap().contains(u"trailing"_s), titles.size() > 1) << titles.last().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Top result", "Episodes", "Podcasts", "Songs", "Videos", "Albums",
                                   "Community playlists", "Artists", "Profiles"}));

    const Value& song = sections[3]["contents"][0];
    EXPECT_EQ(song["title"], Value(u"I Chase The Devil"_s));
    EXPECT_EQ(song["type"], Value(u"SONG"_s));
    EXPECT_FALSE(song["artists"].toList().isEmpty());
    EXPECT_EQ(sections[5]["contents"][0]["type"], Value(u"ALBUM"_s));
    EXPECT_EQ(sections[7]["contents"][0]["type"], Value(u"ARTIST"_s));
    EXPECT_EQ(sections[8]["contents"][0]["type"], Value(u"PROFILE"_s));
}

TEST(RecordedAnswers, AlbumPageGivesItsHeaderAndTracks) {
    TUNORA_NEED_SHARED_FIXTURES();
    const Value& answer = recorded(u"get_album_not_signed_in_20250611.json"_s);
    const Value& twoColumn = answer["contents"]["twoColumnBrowseResultsRenderer"];
    const HeaderMap header =
        handlePageHeader(nav(twoColumn, {u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s, u"sectionListRenderer"_s,
                                         u"contents"_s, 0, u"musicResponsiveHeaderRenderer"_s}));
    EXPECT_FALSE(header["title"].textOr().isEmpty());
    EXPECT_FALSE(header["subtitle"].textOr().isEmpty());
    EXPECT_TRUE(header["thumbnails"].isList());
    // Its subtitle names the kind and year; its artist stands in the strapline.
    EXPECT_EQ(header["subtitle"], Value(u"Album • 2024"_s));
    ASSERT_EQ(header["artists"].toList().size(), 1);
    EXPECT_EQ(header["artists"][0]["name"], Value(u"The Beatles"_s));
    EXPECT_EQ(header["artists"][0]["endpoint"]["browseId"], Value(u"UC2XdaAVUannpujzv32jcouQ"_s));

    const List sections = handleOuterContents(
        nav(twoColumn, {u"secondaryContents"_s, u"sectionListRenderer"_s, u"contents"_s}), header["thumbnails"]);
    ASSERT_EQ(sections.size(), 1);
    const List tracks = sections[0]["contents"].toList();
    EXPECT_EQ(tracks.size(), 20);
    expectPlayableOrBrowsable(tracks, u"album tracks"_s);
    for (const Value& track : tracks) {
        EXPECT_TRUE(track["videoId"].isText());
        // The rows carry no artwork of their own: they show the album's.
        EXPECT_TRUE(identical(track["thumbnails"], header["thumbnails"]));
    }
}

TEST(RecordedAnswers, WatchNextPanelGivesEveryRowWrappedOrNot) {
    TUNORA_NEED_SHARED_FIXTURES();
    const Value& answer = recorded(u"get_watch_playlist_20250630.json"_s);
    const Value& panel =
        nav(answer, {u"contents"_s, u"singleColumnMusicWatchNextResultsRenderer"_s, u"tabbedRenderer"_s,
                     u"watchNextTabbedResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                     u"musicQueueRenderer"_s, u"content"_s, u"playlistPanelRenderer"_s, u"contents"_s});
    ASSERT_EQ(panel.toList().size(), 50);
    // 42 rows come wrapped beside an alternative version of themselves.
    const List rows = handleContents(panel);
    EXPECT_EQ(rows.size(), 50);
    expectPlayableOrBrowsable(rows, u"queue"_s);
    for (const Value& row : rows) {
        EXPECT_TRUE(row["videoId"].isText());
        EXPECT_FALSE(row["subtitle"].textOr().isEmpty());
    }
}

// The items each recorded answer gives: every shelf's of the search, the
// album's tracks, the queue's rows.
List itemsOf(const QString& file) {
    const Value& answer = recorded(file);
    List items;
    const auto gather = [&items](const Value& section) {
        for (const Value& item : section["contents"].toList()) {
            items.append(item);
        }
    };
    if (file.startsWith(u"search"_s)) {
        for (const Value& section : parseSearchResponse(answer, false)["sections"].toList()) {
            gather(section);
        }
    } else if (file.startsWith(u"get_album"_s)) {
        const Value& twoColumn = answer["contents"]["twoColumnBrowseResultsRenderer"];
        // The tracks show the album's artwork, which the page's header holds.
        const Value artwork = test::json(R"([{"url": "https://t/album.jpg"}])");
        for (const Value& section : handleOuterContents(
                 nav(twoColumn, {u"secondaryContents"_s, u"sectionListRenderer"_s, u"contents"_s}), artwork)) {
            gather(section);
        }
    } else {
        items = handleContents(
            nav(answer, {u"contents"_s, u"singleColumnMusicWatchNextResultsRenderer"_s, u"tabbedRenderer"_s,
                         u"watchNextTabbedResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                         u"musicQueueRenderer"_s, u"content"_s, u"playlistPanelRenderer"_s, u"contents"_s}));
    }
    return items;
}

// Each row's subtitle names what its answer holds of it - kind, artist,
// album, length - as the service's own rows join them; a song row of three
// columns no longer shows only its count of plays.
TEST(RecordedAnswers, RowSubtitlesNameWhatTheAnswerHolds) {
    TUNORA_NEED_SHARED_FIXTURES();
    struct Case {
        QString file;
        QString row;  // the video id, or the title of a row that has none
        QString subtitle;
    };
    const QString search = u"search_basic_top_result_20231228.json"_s;
    const QString album = u"get_album_not_signed_in_20250611.json"_s;
    const QString queue = u"get_watch_playlist_20250630.json"_s;
    const Case cases[] = {
        {search, u"zM4HXY1cLIY"_s,
         u"The Upsetters • Lee 'Scratch' Perry & The Upsetters: Super Ape & Return of the Super Ape • 6:51"_s},
        {search, u"uGcqrc4wdVQ"_s, u"The Eden Project • Chasing Ghosts • 4:52"_s},
        {search, u"pV7lEaPkh1c"_s, u"ALMA • Chasing Highs • 3:16"_s},
        {search, u"u9AM21C2UdY"_s, u"Video • JackStauber • 7.3M views • 0:49"_s},
        {search, u"CfK5mpClOoI"_s, u"Video • Lee \"Scratch\" Perry & Max Romeo • 265K views • 5:18"_s},
        {search, u"KCzQZkL8STs"_s, u"Episode • 1 Mar 2023 • TGJ Podcast"_s},
        {search, u"Business Brew"_s, u"Podcast • The Business Brew"_s},
        {search, u"Zero"_s, u"EP • Lena B. Lovelace • 2012"_s},
        {search, u"Start from Scratch"_s, u"Album • Various Artists • 2020"_s},
        {search, u"Chasing Scratch Music"_s, u"Playlist • Scott Sorrel • 46 views"_s},
        {search, u"Max Romeo"_s, u"Artist • 11K subscribers"_s},
        {search, u"JB Gaming"_s, u"Profile • @Jaskaran16"_s},
        {album, u"KKamy0t11qU"_s, u"The Beatles • 2:23"_s},
        {album, u"689LguK_Am4"_s, u"Smokey Robinson & The Miracles • 3:19"_s},
        {album, u"sA7jOmVrtsw"_s, u"The Beatles • 2:46"_s},
        {queue, u"lYBUbBu4W08"_s, u"Rick Astley • Whenever You Need Somebody • 1987"_s},
        {queue, u"DwUHazWvDjE"_s, u"MINOW • 6.8M views • 129K likes"_s},
    };
    std::map<QString, List> items;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.file + u" "_s + c.row).toStdString());
        if (!items.contains(c.file)) {
            items[c.file] = itemsOf(c.file);
        }
        const Value* found = nullptr;
        for (const Value& item : items[c.file]) {
            if (item["videoId"] == Value(c.row) || (!item["videoId"].isText() && item["title"] == Value(c.row))) {
                found = &item;
                break;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ((*found)["subtitle"], Value(c.subtitle));
    }
}

}  // namespace
}  // namespace tunora::devuduv

// The recorded real answers go through the parsers: what they know is
// parsed, what they do not know is skipped.

#include "devuduv/helpers/helpers.h"
#include "devuduv/mixins/browsing.h"
#include "devuduv/mixins/search.h"
#include "devuduv/mixins/utils.h"

#include "test_data.h"

#include <gtest/gtest.h>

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
    const Value& panel = nav(answer, {u"contents"_s, u"singleColumnMusicWatchNextResultsRenderer"_s,
                                      u"tabbedRenderer"_s, u"watchNextTabbedResultsRenderer"_s, u"tabs"_s, 0,
                                      u"tabRenderer"_s, u"content"_s, u"musicQueueRenderer"_s, u"content"_s,
                                      u"playlistPanelRenderer"_s, u"contents"_s});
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

}  // namespace
}  // namespace tunora::devuduv

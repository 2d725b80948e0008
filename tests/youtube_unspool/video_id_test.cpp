/*
 * Checks which texts yield a video id and which are refused. The table puts each input through
 * parseVideoId, which finds an id in a bare text or a link, and validateVideoId, which accepts
 * only a text that is itself an id. The remaining tests cover the constructor's error and show
 * that an id taken from a link is the same value as the bare one.
 */
#include "youtube_unspool/videos/video_id.h"

#include "platform/json/json.h"
#include "tunora/build_config.h"
#include "youtube_unspool/exceptions/errors.h"

#include <gtest/gtest.h>

#include <optional>

namespace tunora::unspool {
namespace {

struct ParseCase {
    const char* name;
    QString input;
    std::optional<QString> id;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

const QString kId = QStringLiteral("dQw4w9WgXcQ");
// The host comes from the build configuration, so the short-link rows follow its setting.
const QString kShortHost = QString::fromUtf8(build::kVideoShortHost);

class VideoIdParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VideoIdParse, FindsTheBareId) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(VideoId::parseVideoId(c.input), c.id) << c.input.toStdString();
    // For a link the id is found but differs from the input, so validation must be false. Testing
    // c.id first keeps an empty optional from being read.
    EXPECT_EQ(VideoId::validateVideoId(c.input), c.id && c.input == *c.id);
}

// A bare id is exactly eleven letters, digits, hyphens or underscores, and blanks around it are
// not trimmed. Links are matched with regard to case, so an upper-case host gives nothing. A
// twelve-character watch id is refused, not cut to eleven. What may follow the id depends on the
// kind of link: a query is accepted after an embed or live path but not after a shorts path.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoIdParse,
    ::testing::Values(
        ParseCase{"BareId", kId, kId},
        ParseCase{"HyphenAndUnderscore", QStringLiteral("a-b_c-d_e-f"),
                  QStringLiteral("a-b_c-d_e-f")},
        ParseCase{"LeadingBlank", QLatin1Char(' ') + kId, std::nullopt},
        ParseCase{"TrailingBlank", kId + QLatin1Char(' '), std::nullopt},
        ParseCase{"TenCharacters", kId.left(10), std::nullopt},
        ParseCase{"TwelveCharacters", kId + QLatin1Char('x'), std::nullopt},
        ParseCase{"FullStop", QStringLiteral("dQw4w9WgX.Q"), std::nullopt},
        ParseCase{"EqualsSign", QStringLiteral("dQw4w9WgX=Q"), std::nullopt},
        ParseCase{"Empty", QString(), std::nullopt},
        ParseCase{"Blank", QStringLiteral("   "), std::nullopt},
        ParseCase{"WatchWithPlaylist",
                  QStringLiteral("https://www.youtube.com/watch?v=") + kId + "&list=PL1", kId},
        ParseCase{"WatchOnMusicHost", QStringLiteral("https://music.youtube.com/watch?v=") + kId,
                  kId},
        ParseCase{"WatchOnMobileHost",
                  QStringLiteral("https://m.youtube.com/watch?feature=x&v=") + kId, kId},
        ParseCase{"ShortLinkWithTime",
                  QStringLiteral("https://") + kShortHost + "/" + kId + "?t=42", kId},
        ParseCase{"Embed", QStringLiteral("https://www.youtube.com/embed/") + kId + "?autoplay=1",
                  kId},
        ParseCase{"Shorts", QStringLiteral("https://www.youtube.com/shorts/") + kId, kId},
        ParseCase{"ShortsWithQuery",
                  QStringLiteral("https://www.youtube.com/shorts/") + kId + "?feature=share",
                  std::nullopt},
        ParseCase{"LiveWithQuery",
                  QStringLiteral("https://www.youtube.com/live/") + kId + "?si=abc", kId},
        // A final line feed is not the end of the text.
        ParseCase{"WatchThenLineFeed",
                  QStringLiteral("https://www.youtube.com/watch?v=") + kId + "\n", std::nullopt},
        ParseCase{"ShortLinkThenLineFeed",
                  QStringLiteral("https://") + kShortHost + "/" + kId + "\n", std::nullopt},
        ParseCase{"ShortsThenLineFeed",
                  QStringLiteral("https://www.youtube.com/shorts/") + kId + "\n", std::nullopt},
        ParseCase{"UpperCaseHost", QStringLiteral("https://WWW.YOUTUBE.COM/watch?v=") + kId,
                  std::nullopt},
        ParseCase{"WatchIdTooLong", QStringLiteral("https://www.youtube.com/watch?v=") + kId + "Q",
                  std::nullopt},
        // Pattern order is not the end: a watch id that fails validation
        // leaves the embed path after it to be found.
        ParseCase{"WatchIdTooLongThenEmbed",
                  QStringLiteral("https://www.youtube.com/watch?v=") + kId + "Q/embed/abcdefghijk",
                  QStringLiteral("abcdefghijk")}),
    [](const auto& row) { return row.param.name; });

TEST(VideoId, RejectsTextWithoutAnId) {
    try {
        // The address has a watch path but no id, so construction must throw. If it does not, the
        // failure message shows the id that was taken.
        VideoId id(QStringLiteral("https://example.com/watch"));
        FAIL() << "accepted " << id.value().toStdString();
    } catch (const InvalidArgumentError& e) {
        // The error carries the argument's name, the reason and the full input, so a caller can
        // report what was passed.
        EXPECT_EQ(e.argumentName(), QStringLiteral("idOrUrl"));
        EXPECT_EQ(e.message(), QStringLiteral("Invalid YouTube video ID or URL"));
        EXPECT_EQ(e.invalidValue(), QStringLiteral("https://example.com/watch"));
    }
}

TEST(VideoId, AnIdFromALinkEqualsTheBareId) {
    const VideoId fromLink =
        VideoId::fromString(QStringLiteral("https://") + kShortHost + "/" + kId);
    const VideoId bare(kId);
    // Only the id is kept from a link. Equality, hash, text and JSON therefore do not show where
    // it came from, and both forms can serve as the same key.
    EXPECT_EQ(fromLink, bare);
    EXPECT_EQ(qHash(fromLink), qHash(bare));
    EXPECT_EQ(fromLink.toString(), kId);
    EXPECT_EQ(writeJson(fromLink.toJson()), QByteArray(R"({"value":"dQw4w9WgXcQ"})"));
    // A different id must compare unequal, which rules out an equality that accepts everything.
    EXPECT_NE(VideoId(QStringLiteral("abcdefghijk")), bare);
}

}  // namespace
}  // namespace tunora::unspool

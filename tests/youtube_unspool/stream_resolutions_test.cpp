/*
 * Checks a store that keeps audio streams by video id and quality name and hands them out only
 * while their addresses are valid. The expiry time is read from the address, or a default lifetime
 * counts from the moment of keeping. The store asks a function for the time, and Kept supplies one
 * that a test moves by hand, so limits are probed to the second without waiting. The last tests
 * cover removal and what gives way when the store is full.
 */
#include "youtube_unspool/yt_audio_stream/stream_resolutions.h"

#include "platform/http/media_type.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

using namespace Qt::Literals::StringLiterals;

// A fixed time in Unix seconds, the same scale as the expire values in addresses, so the results
// do not depend on the day of the run.
constexpr qint64 kNow = 1'700'000'000;

// Only the address varies between calls; the other values are filler. Each call makes a new
// object, so comparing shared pointers later tells which stream was kept.
std::shared_ptr<const AudioOnlyStreamInfo> streamAt(const QString& url) {
    return std::make_shared<AudioOnlyStreamInfo>(
        StreamCommon{
            .videoId = VideoId(u"dQw4w9WgXcQ"_s),
            .tag = 251,
            .url = QUrl(url),
            .container = StreamContainer::webm,
            .size = FileSize(1000),
            .bitrate = Bitrate(150000),
            .codec = *MediaType::parse(R"(audio/webm; codecs="opus")"),
            .qualityLabel = {},
        },
        u"opus"_s, std::vector<Fragment>{}, std::nullopt);
}

struct ExpiryCase {
    const char* name;
    const char* url;
    std::optional<qint64> expiry;
};

void PrintTo(const ExpiryCase& c, std::ostream* out) { *out << c.name; }

class AddressExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(AddressExpiry, IsReadFromTheQueryOrThePath) {
    const ExpiryCase& c = GetParam();
    EXPECT_EQ(StreamResolutions::expiryOf(QUrl(QString::fromUtf8(c.url))), c.expiry);
}

// The query form and the path form give the same time. A value that is negative or not a number
// counts as no expiry at all rather than as one long past, and a path that ends in "expire" has no
// following segment to read.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressExpiry,
    ::testing::Values(
        ExpiryCase{"Query", "https://media.test/videoplayback?expire=1444419449&itag=251",
                   1444419449},
        ExpiryCase{"PathSegment", "https://media.test/videoplayback/expire/1444419449/itag/251",
                   1444419449},
        ExpiryCase{"None", "https://media.test/videoplayback?itag=251", std::nullopt},
        ExpiryCase{"NotANumber", "https://media.test/videoplayback?expire=soon", std::nullopt},
        ExpiryCase{"Negative", "https://media.test/videoplayback?expire=-5", std::nullopt},
        ExpiryCase{"PathSegmentLast", "https://media.test/videoplayback/expire", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// A clock the test moves.
struct Kept {
    qint64 now = kNow;
    // The lambda holds this, so a Kept must stay where it was built: in a copy, the clock would
    // still read the first object's now.
    StreamResolutions resolutions{[this] { return now; }};
};

TEST(StreamResolutions, HandsAStreamOutWhileItsAddressIsValid) {
    struct Case {
        const char* name;
        QString url;
        qint64 later;  // seconds after keeping it
        bool found;
    };
    const QString base = u"https://media.test/videoplayback?expire=%1"_s;
    const qint64 margin = StreamResolutions::kExpiryMargin.count();
    const qint64 unstated = StreamResolutions::kUnstatedLifetime.count();
    // A stream is found while the time is below its expiry less the margin. With an expiry 21600
    // seconds ahead it is found at 21600 - margin - 1 and gone at 21600 - margin. Without a stated
    // expiry, the last good second is the lifetime less one.
    const Case cases[] = {
        {"hours ahead, at once", base.arg(kNow + 6 * 3600), 0, true},
        {"hours ahead, just before the margin", base.arg(kNow + 6 * 3600), 6 * 3600 - margin - 1,
         true},
        {"hours ahead, within the margin", base.arg(kNow + 6 * 3600), 6 * 3600 - margin, false},
        {"within the margin when kept", base.arg(kNow + margin), 0, false},
        {"expired when kept", base.arg(kNow - 1), 0, false},
        {"no expiry, within its lifetime", u"https://media.test/a251"_s, unstated - 1, true},
        {"no expiry, past its lifetime", u"https://media.test/a251"_s, unstated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, so a stream kept by an earlier row cannot answer.
        Kept kept;
        const auto stream = streamAt(c.url);
        kept.resolutions.keep(u"dQw4w9WgXcQ"_s, u"high"_s, stream);
        kept.now += c.later;
        EXPECT_EQ(kept.resolutions.find(u"dQw4w9WgXcQ"_s, u"high"_s), c.found ? stream : nullptr);
        // Both parts of the key count: the same video at another quality finds nothing, nor does
        // another video at the same quality.
        EXPECT_EQ(kept.resolutions.find(u"dQw4w9WgXcQ"_s, u"low"_s), nullptr);
        EXPECT_EQ(kept.resolutions.find(u"otherVideo1"_s, u"high"_s), nullptr);
    }
}

TEST(StreamResolutions, ForgetsOnlyTheStreamNamed) {
    Kept kept;
    const auto old = streamAt(u"https://media.test/a251?n=1"_s);
    const auto fresh = streamAt(u"https://media.test/a251?n=2"_s);
    kept.resolutions.keep(u"dQw4w9WgXcQ"_s, u"high"_s, old);
    kept.resolutions.keep(u"dQw4w9WgXcQ"_s, u"high"_s, fresh);
    // A source still holding the old address that is refused leaves the
    // newer one in place.
    kept.resolutions.forget(u"dQw4w9WgXcQ"_s, u"high"_s, old);
    // Keeping under the same key replaced the old stream, and forget() removes an entry only if it
    // still holds the stream passed in.
    EXPECT_EQ(kept.resolutions.find(u"dQw4w9WgXcQ"_s, u"high"_s), fresh);
    kept.resolutions.forget(u"dQw4w9WgXcQ"_s, u"high"_s, fresh);
    EXPECT_EQ(kept.resolutions.find(u"dQw4w9WgXcQ"_s, u"high"_s), nullptr);
}

TEST(StreamResolutions, IsBoundedDroppingTheExpiredThenTheOldest) {
    Kept kept;
    const qsizetype capacity = StreamResolutions::kCapacity;
    // Pads the number to six digits, so id(7) is video000007, eleven characters like a real id.
    const auto id = [](qsizetype i) { return u"video%1"_s.arg(i, 6, 10, QChar(u'0')); };
    // The first expires soon, the rest later.
    kept.resolutions.keep(id(0), u"high"_s,
                          streamAt(u"https://media.test/a?expire=%1"_s.arg(
                              kNow + 2 * StreamResolutions::kExpiryMargin.count())));
    for (qsizetype i = 1; i < capacity; ++i) {
        kept.resolutions.keep(id(i), u"high"_s,
                              streamAt(u"https://media.test/a?expire=%1"_s.arg(kNow + 6 * 3600)));
    }
    EXPECT_EQ(kept.resolutions.size(), capacity);
    // The first stream expires at twice the margin, so after this step margin - 1 seconds remain
    // and it counts as expired. The others still have hours left.
    kept.now += StreamResolutions::kExpiryMargin.count() + 1;
    kept.resolutions.keep(id(capacity), u"high"_s,
                          streamAt(u"https://media.test/a?expire=%1"_s.arg(kNow + 6 * 3600)));
    EXPECT_EQ(kept.resolutions.size(), capacity);
    EXPECT_EQ(kept.resolutions.find(id(0), u"high"_s), nullptr);
    // This lookup does not renew the entry: id(1) is still the next to go, so age counts from
    // keeping, not from use.
    EXPECT_NE(kept.resolutions.find(id(1), u"high"_s), nullptr);
    // Nothing expired: the oldest goes.
    kept.resolutions.keep(id(capacity + 1), u"high"_s,
                          streamAt(u"https://media.test/a?expire=%1"_s.arg(kNow + 6 * 3600)));
    EXPECT_EQ(kept.resolutions.size(), capacity);
    EXPECT_EQ(kept.resolutions.find(id(1), u"high"_s), nullptr);
    EXPECT_NE(kept.resolutions.find(id(2), u"high"_s), nullptr);
    EXPECT_NE(kept.resolutions.find(id(capacity + 1), u"high"_s), nullptr);
}

}  // namespace
}  // namespace tunora::unspool

#include "youtube_unspool/exceptions/youtube_unspool_exception.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

const VideoId kVideo(QStringLiteral("dQw4w9WgXcQ"));

TEST(Exceptions, VideoLevelMessages) {
    EXPECT_EQ(
        VideoUnplayableException::unplayable(kVideo, QStringLiteral("Private video")).message(),
        QStringLiteral("Video 'dQw4w9WgXcQ' is unplayable.\n"
                       "Streams are not available for this video.\n"
                       "In most cases, this error indicates that there are \n"
                       "some restrictions in place that prevent watching this video.\n"
                       "Reason: Private video"));
    EXPECT_EQ(VideoRequiresPurchaseException(kVideo).message(),
              QStringLiteral("Video `dQw4w9WgXcQ` is unplayable because it requires purchase."));
    const auto preview =
        VideoRequiresPurchaseException::preview(kVideo, VideoId(QStringLiteral("abcdefghijk")));
    EXPECT_EQ(preview.message(),
              QStringLiteral("Video `dQw4w9WgXcQ` is unplayable because it requires purchase.\n"
                             "Streams are not available for this video.\n"
                             "There is a preview video available: `abcdefghijk`."));
    EXPECT_EQ(preview.className(), QStringLiteral("VideoRequiresPurchaseException"));
}

TEST(Exceptions, TextFormListsInnerFailures) {
    EXPECT_EQ(TransientFailureException(QStringLiteral("Video watch page is broken.")).toString(),
              QStringLiteral("TransientFailureException: Video watch page is broken."));
    const YoutubeUnspoolException outer(
        QStringLiteral("outer"),
        {std::make_shared<FatalFailureException>(QStringLiteral("first")),
         std::make_shared<YoutubeUnspoolException>(QStringLiteral("second"))});
    EXPECT_EQ(outer.toString(),
              QStringLiteral("YoutubeUnspoolException: outer\n\n"
                             "Additionally these exceptions where thrown in the stack\n"
                             "---\nFatalFailureException: first\n---\n"
                             "---\nYoutubeUnspoolException: second\n---\n"));
}

}  // namespace
}  // namespace tunora::unspool

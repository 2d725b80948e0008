/*
 * Runs withoutQueries() over a table of texts and expects each http or https address to lose its
 * query and fragment while the text around it stays as it was.
 */
#include "youtube_unspool/extensions/log_text.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

TEST(WithoutQueries, LeavesOutTheQueryOfEveryAddress) {
    // The cut ends at a blank, a line break or a quote. In the second row the full stop after
    // "#frag" goes too, because nothing separates it from the fragment. Text with a "?" but no
    // scheme is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"GET https://r1.media.example/videoplayback?expire=1&ip=10.0.0.7&sig=AB12\nResponse: x",
         "GET https://r1.media.example/videoplayback\nResponse: x"},
        {"two: http://a.example/p?x=1 and HTTPS://b.example/q#frag.",
         "two: http://a.example/p and HTTPS://b.example/q"},
        // Quoted in a playlist attribute: the quote ends the address.
        {"URI=\"https://m.example/index.m3u8?sig=1\",TYPE=AUDIO",
         "URI=\"https://m.example/index.m3u8\",TYPE=AUDIO"},
        // Path segments stay, percent escapes and all.
        {"https://m.example/itag/140/sgoap/clen%3D500/index.m3u8",
         "https://m.example/itag/140/sgoap/clen%3D500/index.m3u8"},
        {"no address?a=b", "no address?a=b"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(withoutQueries(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    }
}

}  // namespace
}  // namespace tunora::unspool

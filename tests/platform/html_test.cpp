#include "platform/html/html_document.h"

#include <gtest/gtest.h>

namespace tunora {
namespace {

TEST(HtmlDocument, SelectsReadsAndSerialises) {
    const HtmlDocument document(QStringLiteral(
        R"(<html><body><ul class="list"><li data-n="1">One <b>bold</b></li><li data-n="2">Two</li></ul>)"
        R"(<script>if (a < b && c) {}</script></body></html>)"));
    const auto items = document.select(u"ul.list > li");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].tagName(), QStringLiteral("li"));
    EXPECT_EQ(items[0].text(), QStringLiteral("One bold"));
    EXPECT_EQ(items[1].attribute(u"data-n"), QStringLiteral("2"));
    EXPECT_EQ(items[1].attribute(u"missing"), std::nullopt);
    EXPECT_EQ(items[0].select(u"b").size(), 1u);
    // An element's own matches are its descendants, not itself.
    EXPECT_TRUE(items[0].select(u"li").empty());
    EXPECT_EQ(document.select(u"html").size(), 1u);
    EXPECT_EQ(document.select(u"li[data-n=\"2\"]").size(), 1u);
    EXPECT_TRUE(document.select(u"table").empty());
    EXPECT_TRUE(
        document.serialize().contains(QStringLiteral("<script>if (a < b && c) {}</script>")));
    EXPECT_EQ(items[1].outerHtml(), QStringLiteral(R"(<li data-n="2">Two</li>)"));
    EXPECT_THROW(document.select(u"li[["), ProgramError);
}

TEST(HtmlDocument, PagesTheReaderMakesLittleOf) {
    // Nothing but a stray end tag: no tree at all, an error of ours.
    EXPECT_THROW(HtmlDocument(QStringLiteral("</a=b/")), HtmlReadError);
    EXPECT_NO_THROW(HtmlDocument(QStringLiteral("</a=b")));
    // A frameset page has no body, and selecting still works.
    const HtmlDocument frames(
        QStringLiteral("<html><frameset><frame src=\"a.html\"></frameset></html>"));
    EXPECT_FALSE(frames.body().has_value());
    EXPECT_EQ(frames.select(u"frame").size(), 1u);
}

}  // namespace
}  // namespace tunora

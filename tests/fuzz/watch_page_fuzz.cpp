// The watch page: HTML parsing with selector queries, the page's checks,
// its configuration object and the cookies of its Set-Cookie value.
//
// Properties: parseCookies never throws and always holds the three cookies
// it sets itself, once each. The HTML reader, its selector queries and its
// serialising throw nothing but HtmlReadError, its documented failure (the
// page loader takes such a page for a broken one); the page's checks throw
// nothing but HtmlError, that failure as stream resolution sees it; only
// ProgramError (no configuration, or not an object), JsonError and HtmlError
// leave ytCfg(), which otherwise gives a map.
//
// Input layout: up to the first NUL, a Set-Cookie value; after it, the page.
#include "fuzz_kit.h"

#include "platform/json/json.h"
#include "youtube_unspool/reverse_engineering/html_document.h"
#include "youtube_unspool/reverse_engineering/watch_page.h"

#include <algorithm>

using namespace tunora;
using namespace tunora::unspool;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    const QByteArrayView input = fuzz::bytes(data, size);
    const qsizetype nul = input.indexOf('\0');
    const QString setCookie = QString::fromUtf8(nul < 0 ? QByteArrayView() : input.first(nul));
    const QString html = QString::fromUtf8(nul < 0 ? input : input.sliced(nul + 1));

    WatchPage::Cookies cookies;
    fuzz::onlyThrows<>("WatchPage::parseCookies", [&] {
        cookies = WatchPage::parseCookies(setCookie);
        for (const auto& [name, value] :
             {std::pair{u"PREF", u"hl=en"}, {u"SOCS", u"CAI"}, {u"GPS", u"1"}}) {
            FUZZ_CHECK(std::count_if(cookies.begin(), cookies.end(),
                                     [name = name, value = value](const auto& c) {
                                         return c.first == QStringView(name) &&
                                                c.second == QStringView(value);
                                     }) == 1);
        }
    });

    std::shared_ptr<const HtmlDocument> document;
    fuzz::onlyThrows<HtmlReadError>("HtmlDocument", [&] {
        document = std::make_shared<const HtmlDocument>(html);
        for (const HtmlElement& element : document->select(u"script")) {
            (void)element.text();
            (void)element.attribute(u"nonce");
        }
        if (const std::optional<HtmlElement> body = document->body()) {
            for (const HtmlElement& element : body->select(u"div[id], meta[property]")) {
                (void)element.tagName();
                (void)element.outerHtml();
            }
        }
        (void)document->serialize();
    });
    if (!document) {
        return 0;
    }

    const WatchPage page(document, std::move(cookies));
    fuzz::onlyThrows<HtmlError>("WatchPage", [&] {
        (void)page.cookieString();
        (void)page.isOk();
        (void)page.isVideoAvailable();
    });
    fuzz::onlyThrows<ProgramError, JsonError, HtmlError>("WatchPage::ytCfg",
                                                         [&] { FUZZ_CHECK(page.ytCfg().isMap()); });
    return 0;
}

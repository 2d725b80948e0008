// The watch page: HTML parsing with selector queries, the page's checks,
// its configuration object and the cookies of its Set-Cookie value.
//
// Properties: parsing and the selector queries the page runs never throw;
// only ProgramError (no configuration, or not an object) and JsonError
// leave ytCfg(), which otherwise gives a map; parseCookies never throws and
// always holds the three cookies it sets itself, once each; serialising never
// throws.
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

    std::optional<WatchPage> page;
    fuzz::onlyThrows<>("WatchPage", [&] {
        const WatchPage::Cookies cookies = WatchPage::parseCookies(setCookie);
        for (const auto& [name, value] :
             {std::pair{u"PREF", u"hl=en"}, {u"SOCS", u"CAI"}, {u"GPS", u"1"}}) {
            FUZZ_CHECK(std::count_if(cookies.begin(), cookies.end(),
                                     [name = name, value = value](const auto& c) {
                                         return c.first == QStringView(name) &&
                                                c.second == QStringView(value);
                                     }) == 1);
        }
        page.emplace(std::make_shared<const HtmlDocument>(html), cookies);
        (void)page->isOk();
        (void)page->isVideoAvailable();
        (void)page->cookieString();
        const HtmlDocument& document = page->document();
        for (const HtmlElement& element : document.select(u"script")) {
            (void)element.text();
            (void)element.attribute(u"nonce");
        }
        if (const std::optional<HtmlElement> body = document.body()) {
            for (const HtmlElement& element : body->select(u"div[id], meta[property]")) {
                (void)element.tagName();
                (void)element.outerHtml();
            }
        }
        (void)document.serialize();
    });
    fuzz::onlyThrows<ProgramError, JsonError>("WatchPage::ytCfg",
                                              [&] { FUZZ_CHECK(page->ytCfg().isMap()); });
    return 0;
}

// The program ended as its window's close ends it, with pages still open:
// a playlist's browse page follows the library, and the library's provider
// is taken back as the program goes; the page must find the services still
// there, or the program aborts on its way out.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/views/value_variant.h"
#include "platform/json/json.h"
#include "support/fixtures.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <map>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

class QuitEndToEnd : public EndToEnd {
  protected:
    // The hand-made playlist of the browse page's tests, by its browse id
    // or continuation.
    void servePlaylist() {
        const Value pages = parseJson(QByteArrayView(test::readFixture(test::testData(u"browse/pages.json"_s))));
        const QByteArray origin = music_.server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        std::map<QString, QByteArray> bodies;
        for (const auto& [key, member] : {std::pair{u"VLPLloopback"_s, u"playlist"_s},
                                          {u"PL2"_s, u"playlistNext"_s},
                                          {u"PL3"_s, u"playlistLast"_s}}) {
            bodies[key] = writeJson(pages[member]).replace("@ORIGIN@", origin);
        }
        test::FakeRoute route;
        route.handler = [bodies](const HttpServerRequest& request, HttpResponder& responder) -> Task<> {
            QString key = request.query().queryItemValue(u"ctoken"_s, QUrl::FullyDecoded);
            if (key.isEmpty()) {
                key = parseJson(QByteArrayView(request.body))[u"browseId"_s].textOr();
            }
            const auto found = bodies.find(key);
            HttpHeaders headers;
            headers.add("Content-Type", "application/json");
            QByteArray body =
                found != bodies.end() ? QByteArray(found->second.constData(), found->second.size()) : QByteArray("{}");
            co_await responder.send(found != bodies.end() ? 200 : 404, std::move(headers), std::move(body));
        };
        music_.server.on("POST", u"/youtubei/v1/browse"_s, std::move(route));
    }
};

TEST_F(QuitEndToEnd, EndsWithAPlaylistPageOpen) {
    servePlaylist();
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    app::Router::instance().push(u"/browse"_s,
                                 app::toVariant(Map{{u"endpoint"_s, Map{{u"browseId"_s, u"VLPLloopback"_s}}}}));
    ASSERT_TRUE(waitForText(root, u"browseTitle"_s, u"Loopback Mix"_s));
    // The header's library toggle: the page follows the library.
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"libraryToggle"_s) != nullptr; }));

    program.reset();
    EXPECT_FALSE(app::sl().has<app::Router>()) << "the program left its services registered";
}

}  // namespace
}  // namespace tunora::e2e

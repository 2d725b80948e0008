// The images' network access: a second request for an address seen once is
// answered from the disk cache in the given folder, without the network.
#include "app/views/image_cache.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Asks for one address twice through a manager built by the cache factory and tells the two
// answers apart by the reply's own cache attribute. The helper runs the event loop until a reply
// finishes, since the manager works asynchronously, and reads the body before releasing the reply.
// A separate check looks at the folder used when none is given.
bool fetchFromCache(QNetworkAccessManager& manager, const QUrl& url, QByteArray& body) {
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    EXPECT_TRUE(test::runUntil([reply] { return reply->isFinished(); }));
    body = reply->readAll();
    const bool cached = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    reply->deleteLater();
    return cached;
}

TEST(ImageCacheTest, ASecondRequestComesFromTheDisk) {
    test::TempDir dir;
    test::FakeHttpServer server;
    // The max-age of 3600 seconds keeps the stored answer fresh for the second fetch, so it needs
    // no revalidation request that would raise the server's count.
    server.on("GET", u"/img/a=w100-h100"_s,
              {.headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=3600"}}, .body = "png bytes"});
    CachedImageNetworkFactory factory(dir.path());
    QObject owner;
    QNetworkAccessManager* manager = factory.create(&owner);
    const QUrl url = server.url(u"/img/a=w100-h100"_s);

    QByteArray body;
    EXPECT_FALSE(fetchFromCache(*manager, url, body));
    EXPECT_EQ(body, "png bytes");
    EXPECT_TRUE(fetchFromCache(*manager, url, body));
    EXPECT_EQ(body, "png bytes");
    // Counted at the server, so it holds independently of the reply's attribute.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(QDir(dir.path()).isEmpty());
}

TEST(ImageCacheTest, DefaultsToThePerUserCacheFolder) {
    const CachedImageNetworkFactory factory;
    EXPECT_TRUE(factory.folder().endsWith(u"/images"_s));
}

}  // namespace
}  // namespace tunora::app

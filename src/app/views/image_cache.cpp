/*
 * Builds network managers that note their requests in the log and keep answers on disk. The
 * constructor settles folder_ once, and create() only reads it, so managers made for different
 * threads use the same folder. Manager and cache form one ownership tree under the caller's
 * parent.
 */
#include "app/views/image_cache.h"

#include "platform/http/request_log.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

namespace tunora::app {
namespace {
// Reports each image request, and each redirect it follows, to the
// process's request log.
class ReportingNetworkAccessManager : public QNetworkAccessManager {
  public:
    using QNetworkAccessManager::QNetworkAccessManager;

  protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, body);
        // A custom request carries its verb in an attribute; verbOf() would report it as GET, its
        // answer for whatever it does not list.
        const QByteArray method = reply->operation() == CustomOperation
                                      ? request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray()
                                      : verbOf(operation);
        noteRequest(method, request.url());
        // The reply is also the context object, so the connection ends with it. The verb is
        // captured by value because a redirect arrives after this call has returned.
        connect(reply, &QNetworkReply::redirected, reply, [method](const QUrl& to) { noteRequest(method, to); });
        return reply;
    }

  private:
    static QByteArray verbOf(Operation operation) {
        switch (operation) {
            case HeadOperation: return "HEAD";
            case PutOperation: return "PUT";
            case PostOperation: return "POST";
            case DeleteOperation: return "DELETE";
            default: return "GET";
        }
    }
};
}  // namespace

CachedImageNetworkFactory::CachedImageNetworkFactory(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        folder_ =
            QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
    }
}

QNetworkAccessManager* CachedImageNetworkFactory::create(QObject* parent) {
    auto* manager = new ReportingNetworkAccessManager(parent);
    // Follows http to http or https, and https to https, but not https down to http.
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(folder_);
    cache->setMaximumCacheSize(kMaximumSize);
    manager->setCache(cache);
    return manager;
}

}  // namespace tunora::app

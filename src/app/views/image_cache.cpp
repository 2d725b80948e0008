#include "app/views/image_cache.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>

namespace tunora::app {

CachedImageNetworkFactory::CachedImageNetworkFactory(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        folder_ = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                      .filePath(QStringLiteral("images"));
    }
}

QNetworkAccessManager* CachedImageNetworkFactory::create(QObject* parent) {
    auto* manager = new QNetworkAccessManager(parent);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(folder_);
    cache->setMaximumCacheSize(kMaximumSize);
    manager->setCache(cache);
    return manager;
}

}  // namespace tunora::app

#pragma once

// The network access of the window's images: every QNetworkAccessManager the
// QML engine makes (one per loading thread) keeps its answers in a disk cache
// under the per-user cache folder, so artwork seen once loads without the
// network.

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

namespace tunora::app {

class CachedImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
  public:
    // `folder`: the cache's folder; the platform's per-user cache folder
    // ("images" in it) when empty.
    explicit CachedImageNetworkFactory(QString folder = {});

    // Called by the engine from its loader threads; thread-safe, the
    // returned manager belongs to `parent`.
    QNetworkAccessManager* create(QObject* parent) override;

    const QString& folder() const { return folder_; }

    // Most bytes the cache keeps on disk.
    static constexpr qint64 kMaximumSize = 100LL * 1024 * 1024;

  private:
    QString folder_;
};

}  // namespace tunora::app

#pragma once

// The settings and library services as QML sees them: the singletons
// `SettingsManager` and `LibraryService` of "Tunora.Views", each offering
// the very service that start-up registered (attach()). A view that reads
// them rebuilds on changed(), which tells every notification of the
// service. Without a service they show the defaults and an empty library.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>

class QQmlEngine;
class QJSEngine;

namespace tunora::services {
class SettingsManager;
class LibraryService;
}  // namespace tunora::services

namespace tunora::app {

class SettingsProvider : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsManager)
    QML_SINGLETON
    // 0 system, 1 light, 2 dark (the stored index).
    Q_PROPERTY(int themeMode READ themeMode NOTIFY changed)
    // The "value" of the selected language and location rows.
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(bool autofetchSongs READ autofetchSongs NOTIFY changed)
    Q_PROPERTY(bool attached READ attached NOTIFY changed)

  public:
    explicit SettingsProvider(QObject* parent);
    ~SettingsProvider() override;
    static SettingsProvider& instance();
    static SettingsProvider* create(QQmlEngine* qml, QJSEngine* js);

    // Follows `settings` (null: none); it must outlive the attachment.
    void attach(services::SettingsManager* settings);
    services::SettingsManager* service() const { return settings_; }
    bool attached() const { return settings_ != nullptr; }

    int themeMode() const;
    QString language() const;
    QString location() const;
    bool autofetchSongs() const;

  Q_SIGNALS:
    void changed();

  private:
    services::SettingsManager* settings_ = nullptr;
    std::uint64_t token_ = 0;
};

class LibraryProvider : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LibraryService)
    QML_SINGLETON
    // The whole library, key to record, in the box's order (a Value, see
    // value_variant.h).
    Q_PROPERTY(QVariant playlists READ playlists NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool attached READ attached NOTIFY changed)

  public:
    explicit LibraryProvider(QObject* parent);
    ~LibraryProvider() override;
    static LibraryProvider& instance();
    static LibraryProvider* create(QQmlEngine* qml, QJSEngine* js);

    void attach(services::LibraryService* library);
    services::LibraryService* service() const { return library_; }
    bool attached() const { return library_ != nullptr; }

    QVariant playlists() const;
    int count() const;
    // The record under the key (a Value), or null.
    Q_INVOKABLE QVariant getPlaylist(const QString& key) const;

  Q_SIGNALS:
    void changed();

  private:
    services::LibraryService* library_ = nullptr;
    std::uint64_t token_ = 0;
};

}  // namespace tunora::app

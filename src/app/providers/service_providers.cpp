/*
 * Offers the settings and library services to QML through two singletons that store no service
 * data of their own. Both attach() methods go through follow(), which moves one listener from the
 * old service to the new and turns its notifications into changed(). The getters ask the service
 * on each read and fall back to a default when none is attached.
 */
#include "app/providers/service_providers.h"

#include "app/views/qml_guard.h"
#include "app/views/value_variant.h"
#include "services/library/library_service.h"
#include "services/settings/settings_manager.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("Providers");
    return logger;
}

// Moves a provider's one listener from the notifier it had to `next`.
template <typename Service, typename Provider>
void follow(Service*& current, std::uint64_t& token, Service* next, Provider* provider) {
    // The token belongs to the service that issued it, so it is given back before current is
    // overwritten.
    if (current != nullptr) {
        current->removeListener(token);
        token = 0;
    }
    current = next;
    if (current != nullptr) {
        token = current->addListener([provider] { Q_EMIT provider->changed(); });
    }
    // Sent on every call, even for the same service or none, and only after current is set, so
    // views that read again on it reach the new service.
    Q_EMIT provider->changed();
}

}  // namespace

SettingsProvider::SettingsProvider(QObject* parent) : QObject(parent) {}
// Removes the listener that holds a pointer to this provider; a service still attached must be
// alive here.
SettingsProvider::~SettingsProvider() { attach(nullptr); }

SettingsProvider& SettingsProvider::instance() {
    static SettingsProvider provider(nullptr);
    return provider;
}

SettingsProvider* SettingsProvider::create(QQmlEngine*, QJSEngine*) {
    SettingsProvider* provider = &instance();
    // The static instance must stay out of the engine's ownership, or the engine would delete it.
    QQmlEngine::setObjectOwnership(provider, QQmlEngine::CppOwnership);
    return provider;
}

void SettingsProvider::attach(services::SettingsManager* settings) { follow(settings_, token_, settings, this); }

int SettingsProvider::themeMode() const { return settings_ != nullptr ? static_cast<int>(settings_->themeMode()) : 0; }

QString SettingsProvider::language() const {
    // "en-IN" serves two cases: no service, and a selected row without text under "value".
    return settings_ != nullptr ? settings_->language().value(u"value"_s).textOr(u"en-IN"_s) : u"en-IN"_s;
}

QString SettingsProvider::location() const {
    return settings_ != nullptr ? settings_->location().value(u"value"_s).textOr(u"IN"_s) : u"IN"_s;
}

// True without a service: the null test comes first and ends the expression before the pointer is
// used.
bool SettingsProvider::autofetchSongs() const { return settings_ == nullptr || settings_->autofetchSongs(); }

LibraryProvider::LibraryProvider(QObject* parent) : QObject(parent) {}
LibraryProvider::~LibraryProvider() { attach(nullptr); }

LibraryProvider& LibraryProvider::instance() {
    static LibraryProvider provider(nullptr);
    return provider;
}

LibraryProvider* LibraryProvider::create(QQmlEngine*, QJSEngine*) {
    LibraryProvider* provider = &instance();
    QQmlEngine::setObjectOwnership(provider, QQmlEngine::CppOwnership);
    return provider;
}

void LibraryProvider::attach(services::LibraryService* library) { follow(library_, token_, library, this); }

QVariant LibraryProvider::playlists() const {
    // Without a library this is an empty map and not null, so a view can go through it without a
    // special case.
    return toVariant(Value(library_ != nullptr ? library_->playlists() : Map()));
}

int LibraryProvider::count() const { return library_ != nullptr ? int(library_->playlists().size()) : 0; }

QVariant LibraryProvider::getPlaylist(const QString& key) const {
    // Stays an invalid QVariant, null to QML, unless the guarded read assigns it.
    QVariant playlist;
    guarded(log(), "Reading a playlist", [this, &key, &playlist] {
        if (library_ != nullptr) {
            playlist = toVariant(library_->getPlaylist(key));
        }
    });
    return playlist;
}

}  // namespace tunora::app

/*
 * Keeps two process-wide objects that QML and C++ share: one reduces the settings' theme mode and
 * the platform palette to a dark flag, the other holds the loaded font family and edits Qt's
 * substitution table for Urdu. Settings changes and palette events both end in update(), which
 * signals only when the flag flips. Fonts should be loaded before Urdu coverage is requested,
 * because coverage is attached to the family in force at that moment.
 */
#include "app/theme/theme_state.h"

#include "services/settings/settings_manager.h"

#include <QDir>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace tunora::app {

ThemeState& ThemeState::instance() {
    static ThemeState* state = [] {
        auto* s = new ThemeState;
        // Palette changes reach the application object.
        if (qGuiApp != nullptr) {
            // The filter is installed only on the first call, so the application object must exist
            // by then for palette changes to be noticed.
            qGuiApp->installEventFilter(s);
        }
        return s;
    }();
    return *state;
}

ThemeState* ThemeState::create(QQmlEngine*, QJSEngine*) {
    ThemeState* state = &instance();
    // C++ callers hold the same object, so the engine must not delete it when it goes.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

void ThemeState::follow(services::SettingsManager* settings) {
    // The token belongs to the old settings object, so it is handed back before the pointer
    // changes; that object must still be alive here.
    if (settings_ != nullptr) {
        settings_->removeListener(token_);
    }
    settings_ = settings;
    if (settings_ != nullptr) {
        token_ = settings_->addListener([this] { update(); });
    }
    update();
}

bool ThemeState::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ApplicationPaletteChange) {
        update();
    }
    return QObject::eventFilter(watched, e);
}

void ThemeState::update() {
    bool dark = false;
    const services::ThemeMode mode = settings_ ? settings_->themeMode() : services::ThemeMode::System;
    if (mode == services::ThemeMode::System) {
        // Lightness runs from 0 to 255: a window colour of #202020 gives 32 and counts as dark,
        // #f0f0f0 gives 240 and counts as light.
        dark = qGuiApp != nullptr && qGuiApp->palette().color(QPalette::Window).lightness() < 128;
    } else {
        dark = mode == services::ThemeMode::Dark;
    }
    if (dark != dark_) {
        dark_ = dark;
        Q_EMIT darkChanged();
    }
}

FontState& FontState::instance() {
    static FontState* state = new FontState;
    return *state;
}

FontState* FontState::create(QQmlEngine*, QJSEngine*) {
    FontState* state = &instance();
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

QString FontState::family() const { return family_.isEmpty() ? QGuiApplication::font().family() : family_; }

namespace {
const QStringList kUrduFaces{QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"),
                             QStringLiteral("Noto Nastaliq Urdu")};
}  // namespace

void preferUrduCoverage(const QString& family) {
    for (const QString& face : kUrduFaces) {
        if (QFontDatabase::hasFamily(face)) {
            // The table keeps its names lower-cased.
            if (!QFont::substitutes(family).contains(face, Qt::CaseInsensitive)) {
                // insertSubstitutions() appends to an existing list, so putting the face first
                // means removing the list and writing it back whole.
                QStringList faces = QFont::substitutes(family);
                faces.prepend(face);
                QFont::removeSubstitutions(family);
                QFont::insertSubstitutions(family, faces);
            }
            return;
        }
    }
}

void dropUrduCoverage(const QString& family) {
    QStringList faces = QFont::substitutes(family);
    const qsizetype before = faces.size();
    for (const QString& face : kUrduFaces) {
        faces.removeIf([&](const QString& kept) { return kept.compare(face, Qt::CaseInsensitive) == 0; });
    }
    if (faces.size() != before) {
        QFont::removeSubstitutions(family);
        if (!faces.isEmpty()) {
            QFont::insertSubstitutions(family, faces);
        }
    }
}

void FontState::coverUrdu(bool urdu) {
    // Until a font is loaded both entries are the same family, and the second pass finds nothing
    // left to change.
    for (const QString& face : {family(), QGuiApplication::font().family()}) {
        if (urdu) {
            preferUrduCoverage(face);
        } else {
            dropUrduCoverage(face);
        }
    }
}

void FontState::loadFrom(const QString& folder) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // A file that cannot be loaded gives -1 and is passed over. Later files are still
        // registered, but no longer change the family.
        if (id >= 0 && family_.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                family_ = families.front();
                Q_EMIT familyChanged();
            }
        }
    }
}

}  // namespace tunora::app

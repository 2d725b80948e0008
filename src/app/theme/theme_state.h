#pragma once

// What the theme and the fonts follow, as QML singletons: ThemeState.dark
// from the settings' theme mode (the system mode reads the platform's
// palette), FontState.family the program's face once loaded.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

namespace tunora::services {
class SettingsManager;
}

namespace tunora::app {

class ThemeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

  public:
    static ThemeState& instance();
    static ThemeState* create(QQmlEngine*, QJSEngine*);

    // Follows `settings` from now on (null: the platform alone).
    void follow(services::SettingsManager* settings);
    bool dark() const { return dark_; }

  Q_SIGNALS:
    void darkChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ThemeState() = default;
    void update();

    services::SettingsManager* settings_ = nullptr;
    std::uint64_t token_ = 0;
    bool dark_ = false;
};

// Makes a face that covers Urdu (the Arabic script with Urdu's own letters,
// heh goal among them) the first fallback of `family`, for the characters
// that face lacks. Without it each missing letter is drawn from whichever
// face the system offers first for it, and a face that has most of the
// script but not every letter breaks a word's joining apart (a lone ring
// for a heh goal). The first installed of Noto Sans Arabic, Noto Naskh
// Arabic and Noto Nastaliq Urdu; nothing when none is. Holds for fonts
// laid out after the call.
void preferUrduCoverage(const QString& family);
// Takes those faces out of `family`'s fallbacks again. The fallback face's
// taller lines would otherwise space every other language's text apart.
void dropUrduCoverage(const QString& family);

class FontState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family NOTIFY familyChanged)

  public:
    static FontState& instance();
    static FontState* create(QQmlEngine*, QJSEngine*);

    QString family() const;
    // Loads the font files of a folder (*.ttf, *.otf); the first family
    // loaded becomes the program's face. Missing files leave the fallback.
    void loadFrom(const QString& folder);
    // While the interface is in Urdu, Urdu text in the program's face and in
    // the platform's default one is drawn by a face that covers it
    // (preferUrduCoverage); in any other language the fallbacks are the
    // system's own (dropUrduCoverage).
    void coverUrdu(bool urdu);

  Q_SIGNALS:
    void familyChanged();

  private:
    FontState() = default;
    QString family_;
};

}  // namespace tunora::app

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

  Q_SIGNALS:
    void familyChanged();

  private:
    FontState() = default;
    QString family_;
};

}  // namespace tunora::app

#pragma once

// WebPages: the program's own web pages, opened in the user's browser
// through the UrlOpener in sl(): the support page (the Settings page's
// "Support" row) and the source repository (the About page's link). Their
// addresses are build values (TUNORA_SUPPORT_URL, TUNORA_REPOSITORY_URL);
// one that is empty or not a web address, or a desktop that cannot open it,
// opens nothing and shows nothing.
//
// QML reads the process's one as the singleton `WebPages`.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

namespace tunora::app {

class WebPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The program's version, as the build states it.
    Q_PROPERTY(QString version READ version CONSTANT)

  public:
    WebPages(QUrl supportPage, QUrl repository, QObject* parent = nullptr);
    // The build's pages; owned by the QML engine.
    static WebPages* create(QQmlEngine* qml, QJSEngine* js);

    static QString version();

    // Whether the page went to the browser.
    Q_INVOKABLE bool openSupport() const;
    Q_INVOKABLE bool openRepository() const;

    // Opens `address` through the UrlOpener in sl(): false, with nothing
    // done, when none is registered or it did not take the address.
    static bool open(const QUrl& address);

  private:
    QUrl supportPage_;
    QUrl repository_;
};

}  // namespace tunora::app

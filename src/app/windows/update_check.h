#pragma once

// UpdateCheck: the update check as the window runs it (QML singleton
// "UpdateCheck"). The check itself is services::UpdateService over the
// run's release feed and download page (services::ServiceAddresses in sl())
// and the program's version (the application's version).
//
// - autoCheck(): once per process, when the shell is first shown; an update
//   is offered in the update dialog over the whole shell; nothing else
//   shows (a failure is only logged).
// - manualCheck(): the Settings branch's "Check for Update". The checking
//   dialog shows over the branch the user is on (the rail and the other
//   sections stay usable), until the check ends (10 s at most); then the
//   update dialog over that branch, "You are already on the latest version"
//   for 4 s, or, when the check failed, "Could not check for updates". A
//   manual check asked for while one runs does nothing.
//
// The dialogs are drawn by UpdateDialogHost.qml: one over the shell
// (branch -1) and one over each branch. Each request carries an id, and the
// check closes its checking dialog by that id: nothing is closed by
// popping whatever lies on top. Addresses open through the UrlOpener in
// sl(), web addresses only.

#include "platform/async/task.h"
#include "services/update/update_service.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <chrono>

class QQmlEngine;
class QJSEngine;

namespace tunora::app {

class UpdateCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)

  public:
    static constexpr int kShell = -1;
    static constexpr std::chrono::milliseconds kLatestMessageDuration{4000};
    static const QString kLatestText;
    static const QString kFailedText;

    static UpdateCheck& instance();
    static UpdateCheck* create(QQmlEngine* qml, QJSEngine* js);

    bool checking() const { return checking_; }

    // The first call runs the automatic check; later ones do nothing.
    Q_INVOKABLE void autoCheck();
    Q_INVOKABLE void manualCheck();
    Task<> autoCheckTask();
    Task<> manualCheckTask();

    // "Update": opens the download page; the dialog stays open. Whether the
    // browser took it.
    Q_INVOKABLE bool openDownloadPage(const QString& url);
    // A link of the update message: web addresses only.
    Q_INVOKABLE bool openLink(const QString& url);

    // The update message (Markdown) as rich text that is safe to show:
    // neither raw HTML nor images of the Markdown survive (no picture is
    // ever fetched), links stay as links, headings take the sizes of the
    // title roles. Links are drawn in `linkColor` (rich text takes no link
    // colour from its view), or the view's text colour when it is invalid.
    Q_INVOKABLE static QString messageHtml(const QString& markdown, const QColor& linkColor = QColor());

    // For tests: the automatic check may run again.
    void resetForTest();

  Q_SIGNALS:
    void checkingChanged();
    // `branch`: the branch whose pages the dialog covers, or kShell.
    void checkingDialogRequested(int id, int branch);
    void updateDialogRequested(int id, int branch, const QString& version, const QString& message, const QString& url);
    // The dialog of that id closes (a dialog already closed ignores it).
    void closeDialogRequested(int id);

  private:
    explicit UpdateCheck(QObject* parent);
    // The service over the run's addresses; throws when the registry has
    // none.
    services::UpdateService service() const;
    void setChecking(bool checking);

    bool autoChecked_ = false;
    bool checking_ = false;
    int nextId_ = 1;
};

}  // namespace tunora::app

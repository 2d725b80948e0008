/*
 * Runs the update check for QML and reports the outcome through dialog signals or a bottom
 * message. The automatic and the manual path each build a fresh service, await it in a coroutine
 * and turn exceptions into log lines; only the manual one shows progress and failures. Both draw
 * dialog ids from one counter, so a close request names a single dialog. messageHtml() stands
 * apart from this state: it parses the release message into a text document, edits it there and
 * exports it as HTML.
 */
#include "app/windows/update_check.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "platform/core/log.h"
#include "platform/share/url_opener.h"
#include "services/addresses/service_addresses.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("UpdateCheck");
    return logger;
}

// Without a registered opener the address is logged and the answer is false; otherwise the
// opener's own answer is passed on.
bool openThroughRegistry(const QString& address) {
    if (!sl().has<UrlOpener>()) {
        log().warning(u"No address opener: "_s + address);
        return false;
    }
    return sl().get<UrlOpener>().open(QUrl(address));
}

}  // namespace

const QString UpdateCheck::kLatestText = u"You are already on the latest version"_s;
const QString UpdateCheck::kFailedText = u"Could not check for updates"_s;

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {}

UpdateCheck& UpdateCheck::instance() {
    // Allocated once and never deleted, so no destructor of this object runs while the program is
    // shutting down.
    static UpdateCheck* check = new UpdateCheck(nullptr);
    return *check;
}

UpdateCheck* UpdateCheck::create(QQmlEngine*, QJSEngine*) {
    UpdateCheck* check = &instance();
    // The engine would otherwise take ownership of the object and delete it with itself, while
    // instance() keeps handing out the same pointer.
    QQmlEngine::setObjectOwnership(check, QQmlEngine::CppOwnership);
    return check;
}

// Built anew for each check, so the addresses are those in the registry at that moment.
services::UpdateService UpdateCheck::service() const {
    const auto& addresses = sl().get<services::ServiceAddresses>();
    return services::UpdateService({.feed = addresses.releaseFeed,
                                    .downloadPage = addresses.downloadPage,
                                    .runningVersion = QCoreApplication::applicationVersion()});
}

void UpdateCheck::setChecking(bool checking) {
    if (checking_ != checking) {
        checking_ = checking;
        Q_EMIT checkingChanged();
    }
}

void UpdateCheck::autoCheck() {
    // The flag is set before the check starts, so a check that fails is not repeated by a later
    // call either.
    if (std::exchange(autoChecked_, true)) {
        return;
    }
    detach(autoCheckTask(), "the automatic update check");
}

void UpdateCheck::manualCheck() {
    if (checking_) {
        return;
    }
    detach(manualCheckTask(), "the update check");
}

Task<> UpdateCheck::autoCheckTask() {
    std::optional<services::UpdateInfo> update;
    try {
        // Built inside the try because the registry lookup can throw too. As a local of the
        // coroutine, the service stays alive across the await.
        const services::UpdateService check = service();
        update = co_await check.checkForUpdate();
    } catch (const std::exception& error) {
        log().warning(u"Error checking for update: "_s + QString::fromUtf8(error.what()));
    }
    if (update) {
        Q_EMIT updateDialogRequested(nextId_++, kShell, update->version, update->message, update->url.toString());
    }
}

Task<> UpdateCheck::manualCheckTask() {
    // Repeated from manualCheck() because this task is public and can be started directly. The
    // flag is set before the first await, so a second start finds it.
    if (checking_) {
        co_return;
    }
    setChecking(true);
    // Remembered before the await: the user may switch branches meanwhile, and the update dialog
    // still belongs over the branch where the check began.
    const int branch = Router::instance().currentBranch();
    // Kept for the close request below. With a fresh counter the checking dialog gets 1 and an
    // update dialog after it gets 2.
    const int checkingId = nextId_++;
    Q_EMIT checkingDialogRequested(checkingId, branch);
    services::UpdateCheck result;
    try {
        const services::UpdateService check = service();
        result = co_await check.check();
    } catch (const std::exception& error) {
        log().warning(u"Error checking for update: "_s + QString::fromUtf8(error.what()));
        result.error = QString::fromUtf8(error.what());
    }
    // Reached after a result and after a caught exception alike, so the checking dialog goes and
    // the flag falls before any outcome is shown.
    Q_EMIT closeDialogRequested(checkingId);
    setChecking(false);
    switch (result.outcome) {
        case services::UpdateCheck::Outcome::Newer:
            Q_EMIT updateDialogRequested(nextId_++, branch, result.update->version, result.update->message,
                                         result.update->url.toString());
            break;
        case services::UpdateCheck::Outcome::Latest:
            BottomMessage::instance().showText(kLatestText, kLatestMessageDuration);
            break;
        case services::UpdateCheck::Outcome::Failed:
            BottomMessage::instance().showText(kFailedText, kLatestMessageDuration);
            break;
    }
}

bool UpdateCheck::openDownloadPage(const QString& url) { return openThroughRegistry(url); }

bool UpdateCheck::openLink(const QString& url) { return openThroughRegistry(url); }

QString UpdateCheck::messageHtml(const QString& markdown, const QColor& linkColor) {
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                   QTextDocument::MarkdownNoHTML));
    // Pictures go, whatever their address: the dialog fetches nothing.
    std::vector<std::pair<int, int>> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                images.emplace_back(fragment.position(), fragment.length());
            }
        }
    }
    // Removed from back to front, because a removal shifts everything behind it. With pictures of
    // length 1 at 5 and 9, removing the first one first would move the other to 8 and make its
    // stored position wrong.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Headings in the sizes of the title roles (large, medium, small): the
    // importer sizes them by adjustment, which would win over a size of
    // their own in the HTML. Links in the colour asked for: the importer
    // paints them a fixed blue, unreadable on the dark panel. Formats are
    // gathered first: a change may join fragments under a walk.
    struct Restyle {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Restyle> restyles;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (level >= 1) {
                format.clearProperty(QTextFormat::FontSizeAdjustment);
                // Level 1 gets 22 pixels, level 2 gets 16 and anything deeper 14. Ordinary
                // paragraphs have level 0 and skip this block.
                format.setProperty(QTextFormat::FontPixelSize, level == 1 ? 22 : level == 2 ? 16 : 14);
                format.setFontWeight(level == 1 ? QFont::Normal : QFont::Medium);
            }
            if (format.isAnchor()) {
                if (linkColor.isValid()) {
                    format.setForeground(linkColor);
                } else {
                    format.clearForeground();
                }
            }
            // Fragments whose format came out unchanged are left alone.
            if (format != fragment.charFormat()) {
                restyles.push_back({fragment.position(), fragment.length(), format});
            }
        }
    }
    // Front to back is fine here: a format change moves no text, so the stored positions stay
    // valid.
    for (const Restyle& restyle : restyles) {
        QTextCursor cursor(&document);
        cursor.setPosition(restyle.position);
        cursor.setPosition(restyle.position + restyle.length, QTextCursor::KeepAnchor);
        // Replaces the whole format instead of merging, because a merge would leave the properties
        // cleared above in place.
        cursor.setCharFormat(restyle.format);
    }
    // The body keeps no font of the document's own: the view's face and
    // size apply.
    QString html = document.toHtml();
    // Strips the style attribute that the export writes on the body tag; styles on the elements
    // inside, such as the heading sizes, stay.
    html.replace(QRegularExpression(u"<body style=\"[^\"]*\">"_s), u"<body>"_s);
    return html;
}

// The id counter keeps running, so dialogs requested after a reset do not reuse earlier ids.
void UpdateCheck::resetForTest() {
    autoChecked_ = false;
    setChecking(false);
}

}  // namespace tunora::app

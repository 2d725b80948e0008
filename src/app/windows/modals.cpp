/*
 * Turns requests for sheets, windows and dialogs into signals on one process-wide object,
 * converting between Value and QVariant on the way. Most openers emit and return. The confirm
 * sheet also needs an answer: its coroutine files an entry in pending_ under a new id, emits the
 * request and suspends until answerConfirm() is called with that id. Renaming and importing start
 * work here too, in detached tasks.
 */
#include "app/windows/modals.h"

#include "app/views/item_actions.h"
#include "app/views/qml_guard.h"
#include "app/views/value_variant.h"
#include "app/windows/import_progress.h"
#include "platform/core/log.h"

#include <QQmlEngine>
#include <QQuickItem>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("Modals");
    return logger;
}

}  // namespace

// Suspends until answerConfirm() gives request `id` its answer; resumes at
// once when the answer came before the await.
struct Modals::ConfirmAwaiter {
    Modals* modals;
    int id;
    // An answer given while confirmRequested was still being emitted is already stored, so the
    // coroutine goes on without suspending. The entry must exist from the emit until
    // await_resume(), as at() throws for an unknown id.
    bool await_ready() const { return modals->pending_.at(id).answer.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { modals->pending_.at(id).waiter = handle; }
    bool await_resume() {
        const auto it = modals->pending_.find(id);
        const bool done = it->second.answer.value_or(false);
        // The entry is removed only here, once its answer has been read. From then on the id is
        // unknown, and further answers to it are ignored.
        modals->pending_.erase(it);
        return done;
    }
};

Modals::Modals(QObject* parent) : QObject(parent) {}

Task<bool> Modals::showConfirmBottomModal(QString message, std::optional<QString> cancelText,
                                          std::optional<QString> doneText) {
    const int id = nextId_++;
    // Filed before the signal goes out, because a directly connected handler may answer during the
    // emit and would otherwise find no entry.
    pending_.emplace(id, Pending{});
    Q_EMIT confirmRequested(id, message, cancelText.value_or(QString()), doneText.value_or(QString()));
    co_return co_await ConfirmAwaiter{this, id};
}

void Modals::answerConfirm(int id, bool done) {
    const auto it = pending_.find(id);
    // The first answer wins. With id 1 answered true, a second call with false before the queued
    // resume stops here; otherwise the same coroutine would be resumed twice.
    if (it == pending_.end() || it->second.answer) {
        return;
    }
    it->second.answer = done;
    if (const std::coroutine_handle<> waiter = it->second.waiter) {
        // Resumed from the event loop, never inside the sheet's handler.
        QMetaObject::invokeMethod(
            this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

Modals& Modals::instance() {
    // Allocated once and never deleted, so references to it stay valid until the process ends.
    static Modals* modals = new Modals(nullptr);
    return *modals;
}

Modals* Modals::create(QQmlEngine*, QJSEngine*) {
    Modals* modals = &instance();
    // Without this the QML engine would own the singleton and delete it along with itself, while
    // C++ callers still use instance().
    QQmlEngine::setObjectOwnership(modals, QQmlEngine::CppOwnership);
    return modals;
}

}  // namespace tunora::app

namespace tunora::app {

void Modals::showPlaylistRenameBottomModal(const std::optional<QString>& title, const QString& key) {
    Q_EMIT renameRequested(title.value_or(QString()), key);
}

std::optional<QString> Modals::nameFromField(const QString& text) {
    // Trimming serves only the test: " Mix " is returned with its spaces, while a text of spaces
    // alone gives no name.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

void Modals::rename(const QString& key, const QString& text) { detach(renameTask(key, text), "renaming a playlist"); }

// Key and text are taken by value, since rename() gets references that may not last until the task
// resumes.
Task<> Modals::renameTask(QString key, QString text) {
    // A failure is logged and shows nothing; the sheet is told all the same.
    std::optional<QString> message;
    try {
        message = co_await itemActions().renamePlaylist(key, nameFromField(text));
    } catch (const std::exception& error) {
        log().warning(u"Renaming a playlist failed: "_s + QString::fromUtf8(error.what()));
    }
    // Modals lives for the whole process: no guard is needed here.
    Q_EMIT renameFinished(key);
    if (message) {
        itemActions().showMessage(*message);
    }
}

}  // namespace tunora::app

namespace tunora::app {

void Modals::showArtistsBottomModal(List artists, const QString& artworkUrl) {
    Q_EMIT artistsRequested(toVariant(std::move(artists)), artworkUrl);
}

void Modals::addToPlaylist(Map song) { Q_EMIT addToPlaylistRequested(toVariant(std::move(song))); }

void Modals::showCreateplaylistModal(Value item) {
    Q_EMIT createPlaylistRequested(item.isMap() ? toVariant(std::move(item)) : QVariant());
}

void Modals::showImportplaylistModal() { Q_EMIT importPlaylistRequested(); }

void Modals::showDownloadDetailsBottomModal(Map collection) {
    Q_EMIT downloadDetailsRequested(toVariant(std::move(collection)));
}

void Modals::openArtists(const QVariant& artists, const QString& artworkUrl) {
    const Value list = fromVariant(artists);
    // Something other than a list still opens the window, with no artists, whereas
    // openAddToPlaylist() ignores a value of the wrong type.
    showArtistsBottomModal(list.isList() ? list.toList() : List(), artworkUrl);
}

void Modals::openAddToPlaylist(const QVariant& song) {
    const Value map = fromVariant(song);
    if (map.isMap()) {
        addToPlaylist(map.toMap());
    }
}

void Modals::openCreatePlaylist(const QVariant& item) { showCreateplaylistModal(fromVariant(item)); }

void Modals::showPlayerOptionsModal(Map song, QPointF anchorPosition, QSizeF anchorSize) {
    Q_EMIT playerOptionsRequested(toVariant(std::move(song)), anchorPosition, anchorSize);
}

void Modals::showPlayerOptions(QQuickItem* anchor, const QVariant& song) {
    const Value map = fromVariant(song);
    if (!map.isMap()) {
        return;
    }
    QPointF position;
    QSizeF size;
    // Without an anchor the position stays (0, 0), which placeOptionsPopup() treats as not
    // anchored.
    if (anchor != nullptr) {
        position = anchor->mapToScene(QPointF(0, 0));
        size = anchor->size();
    }
    showPlayerOptionsModal(map.toMap(), position, size);
}

void Modals::importPlaylist(const QString& link) {
    guarded(log(), "Importing a playlist", [this, &link] {
        auto* progress = new ImportProgress(this);
        try {
            progress->listen(itemActions().importPlaylist(link));
        } catch (...) {
            // No dialog will be shown to release the object, so it is deleted here before the
            // exception goes on to guarded().
            delete progress;
            throw;
        }
        // Emitted after listen(); states shown before the dialog opens are not lost, as the object
        // keeps the latest one in its properties.
        Q_EMIT importDialogRequested(progress);
    });
}

}  // namespace tunora::app

#pragma once

// Modals: the openers of the option windows, sheets and dialogs, as the
// window sees them. C++ asks through its signals; the window's ModalHost.qml
// opens what is asked for on the program window, so a sheet outlives the
// view that asked for it. Short messages are BottomMessage's alone
// (itemActions().showMessage()).

#include "platform/async/task.h"

#include "app/windows/import_progress.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QVariant>

#include <coroutine>
#include <map>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tunora::app {

class Modals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    // Not default-constructible: QML takes the process-wide one.
    explicit Modals(QObject* parent);
    static Modals& instance();
    static Modals* create(QQmlEngine* qml, QJSEngine* js);

    // Asks with the confirm sheet: true only when the user chose the done
    // button ("Yes" without doneText); any other way of closing it, a
    // barrier tap or a drag, answers false. The sheet answers through
    // answerConfirm().
    Task<bool> showConfirmBottomModal(QString message, std::optional<QString> cancelText = std::nullopt,
                                      std::optional<QString> doneText = std::nullopt);
    // The sheet of request `id` closed: `done` when by the done button. A
    // request answered already, or unknown, is ignored.
    Q_INVOKABLE void answerConfirm(int id, bool done);
    // Opens the rename sheet of a custom playlist.
    void showPlaylistRenameBottomModal(const std::optional<QString>& title, const QString& key);
    // The rename sheet's button: renames the playlist (no name when the text
    // is blank; else the text as typed), then tells renameFinished and shows
    // the library's message.
    Q_INVOKABLE void rename(const QString& key, const QString& text);
    Task<> renameTask(QString key, QString text);
    // The name the rename sheet passes for its text.
    static std::optional<QString> nameFromField(const QString& text);

    // The option windows of the library (each emits its request; the
    // window does the rest). `artworkUrl` empty: no artwork.
    void showArtistsBottomModal(List artists, const QString& artworkUrl);
    void addToPlaylist(Map song);
    // `item`: the song the new playlist starts with, or null.
    void showCreateplaylistModal(Value item);
    Q_INVOKABLE void showImportplaylistModal();
    // QML's side of the openers above; values as value_variant.h carries
    // them.
    Q_INVOKABLE void openArtists(const QVariant& artists, const QString& artworkUrl);
    Q_INVOKABLE void openAddToPlaylist(const QVariant& song);
    Q_INVOKABLE void openCreatePlaylist(const QVariant& item);
    Q_INVOKABLE void openPlaylistWindow(const QVariant& item) { Q_EMIT playlistWindowRequested(item); }

    // The small menu on the current song under the now-playing page's more
    // button. `anchorPosition` is the button's top-left corner in program
    // window coordinates; a (0, 0) position or a 0 by 0 size places the
    // menu at its fallback position.
    void showPlayerOptionsModal(Map song, QPointF anchorPosition, QSizeF anchorSize);
    // The same for QML: `anchor` is the button, `song` the song's Value.
    // A null anchor places the menu at its fallback position.
    Q_INVOKABLE void showPlayerOptions(QQuickItem* anchor, const QVariant& song);

    // Starts importing the playlist at `link` (unchanged) and opens the
    // progress dialog over its states; once that has closed, "Refreshing..."
    // shows for a second.
    Q_INVOKABLE void importPlaylist(const QString& link);

    // The downloads sheet (every download at once) and a downloaded
    // collection's sheet (a DownloadCollection map, as it is now: later
    // changes do not reach the open sheet).
    Q_INVOKABLE void showDownloadBottomModal() { Q_EMIT downloadSheetRequested(); }
    void showDownloadDetailsBottomModal(Map collection);

    // Requests still waiting for their sheet.
    qsizetype pendingConfirms() const { return static_cast<qsizetype>(pending_.size()); }

  Q_SIGNALS:
    // `item` carries the item's Value (see value_variant.h).
    void songWindowRequested(const QVariant& item);
    void playlistWindowRequested(const QVariant& item);
    // Empty texts: the sheet's own "No" and "Yes".
    void confirmRequested(int id, const QString& message, const QString& cancelText, const QString& doneText);
    void renameRequested(const QString& title, const QString& key);
    void renameFinished(const QString& key);
    void artistsRequested(const QVariant& artists, const QString& artworkUrl);
    void addToPlaylistRequested(const QVariant& song);
    void createPlaylistRequested(const QVariant& item);
    void importPlaylistRequested();
    void playerOptionsRequested(const QVariant& song, QPointF anchorPosition, QSizeF anchorSize);
    void downloadSheetRequested();
    void downloadDetailsRequested(const QVariant& collection);
    // `progress` belongs to the dialog shown for it, which releases it.
    void importDialogRequested(tunora::app::ImportProgress* progress);

  private:
    struct Pending {
        std::optional<bool> answer;
        std::coroutine_handle<> waiter;
    };
    struct ConfirmAwaiter;

    std::map<int, Pending> pending_;
    int nextId_ = 1;
};

}  // namespace tunora::app

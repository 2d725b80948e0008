#pragma once

// DownloadSheetActions: the C++ side of the two download sheets. The
// downloads sheet acts on every download at once (the downloading page,
// restoring the missing songs, deleting all); a collection's sheet acts on
// the collection it was opened with (play next, add to queue, restore, delete
// its songs). The sheet made for the request holds one; the manager and the
// player come from the service registry.
//
// The delete rows ask with the confirm sheet first; only after Yes does
// closeRequested() tell the sheet to close, and the work starts. Every other
// row closes its sheet itself before calling. What runs after the sheet has
// gone touches nothing of it.

#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace tunora::app {

class DownloadSheetActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A collection's sheet: the DownloadCollection map (a Value), fixed when
    // the sheet opens. Unset for the downloads sheet.
    Q_PROPERTY(QVariant collection READ collection WRITE setCollection NOTIFY collectionChanged)
    Q_PROPERTY(QString title READ title NOTIFY collectionChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY collectionChanged)
    Q_PROPERTY(QString type READ type NOTIFY collectionChanged)
    Q_PROPERTY(int songCount READ songCount NOTIFY collectionChanged)
    Q_PROPERTY(QStringList thumbnails READ thumbnails NOTIFY collectionChanged)

  public:
    explicit DownloadSheetActions(QObject* parent = nullptr);

    QVariant collection() const;
    void setCollection(const QVariant& collection);
    QString title() const;
    QString subtitle() const;
    QString type() const;
    int songCount() const;
    QStringList thumbnails() const;

    // The downloads sheet.
    Q_INVOKABLE void openDownloading();
    Q_INVOKABLE void restoreAll();
    Q_INVOKABLE void deleteAll();
    // A collection's sheet.
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void addToQueue();
    Q_INVOKABLE void restoreCollection();
    Q_INVOKABLE void deleteCollection();

    // The work behind the rows, for the tests to await.
    Task<> deleteAllTask();
    Task<> deleteCollectionTask();

  Q_SIGNALS:
    void collectionChanged();
    // The confirm sheet was answered Yes: the sheet closes.
    void closeRequested();

  private:
    List songs() const;

    Map collection_;
};

}  // namespace tunora::app

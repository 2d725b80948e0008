#pragma once

// The download manager's notifiers as list models for the download pages.
//
// DownloadRowModel: download records (or waiting song maps) as rows keyed by
// video id, so a republish of the records keeps the rows, the scroll
// position and an open swipe. A row of a running transfer follows the
// manager's progress notifier of that song; the notifier's changes are
// folded and pushed to the row at most once per frame (a transfer reports
// every chunk), as a data change of the progress roles alone.
//
// DownloadCollectionModel: the manager's collections as rows keyed by
// collection id, loose songs first, then by title in code-unit order.
//
// Both only read: the pages' holders hand them their rows.

#include "app/views/keyed_list_model.h"
#include "platform/async/notifier.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QSet>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace tunora::services {
class DownloadManager;
}

namespace tunora::app {

class DownloadRowModel : public tunora::app::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Download rows are made by their page's holder")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    using Progress = ValueNotifier<double>;
    // The running transfer's progress of a video id, or nullptr.
    using ProgressOf = std::function<std::shared_ptr<Progress>(const QString& videoId)>;

    enum Role {
        VideoIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,       // the song's ordinary subtitle
        StatusRole,         // "QUEUED", "DOWNLOADING", "DOWNLOADED", "DELETED"
        ThumbnailRole,      // first thumbnail at least 50 wide
        ImageHeightRole,    // the picture's height at width 50
        DescriptionRole,    // an episode's first description line
        ProgressRole,       // 0 to 1; 0 without a running transfer
        IndeterminateRole,  // a running transfer of unknown size
        RecordRole,         // the row's map (a Value)
    };

    // The interval the progress pushes are folded over: one frame.
    static constexpr int kFrameMs = 16;

    explicit DownloadRowModel(QObject* parent = nullptr);
    ~DownloadRowModel() override;

    void setProgressSource(ProgressOf progressOf) { progressOf_ = std::move(progressOf); }
    // Shows these rows instead, keyed by "videoId"; each row's progress
    // notifier is looked up again (a song that started since has one).
    void setRows(List rows);
    const List& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    Map rowAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // How many times rows were told of progress (a measure for the tests and
    // the benchmark).
    int progressPushes() const { return progressPushes_; }
    // Pushes the progress folded so far at once.
    void flushProgress();

  Q_SIGNALS:
    void countChanged();

  private:
    struct Followed {
        std::shared_ptr<Progress> notifier;
        ChangeNotifier::Token token = 0;
    };
    // Follows the progress of the running transfers among `rows`, and no other.
    void follow(const List& rows);
    void unfollow(const QString& videoId);
    double progressOf(const QString& videoId) const;

    List rows_;
    ProgressOf progressOf_;
    std::map<QString, Followed> followed_;
    QSet<QString> dirty_;
    QTimer frame_;
    int progressPushes_ = 0;
};

class DownloadCollectionModel : public tunora::app::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Download collections are made by their page's holder")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        CollectionIdRole = Qt::UserRole + 1,
        TitleRole,  // the collection's title ("" for the loose songs)
        TypeRole,   // "SONGS", "ALBUM" or "PLAYLIST"
        SongCountRole,
        ThumbnailsRole,  // the picture's addresses: an album's first cover, else up to four
        CollectionRole,  // the collection's map (a Value)
    };

    explicit DownloadCollectionModel(QObject* parent = nullptr);

    // Shows the collections of the manager's map, in the page's order.
    void setCollections(const Map& collections);
    int count() const { return int(rows_.size()); }
    Map collectionAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  Q_SIGNALS:
    void countChanged();

  private:
    List rows_;
};

// One listener on a change notifier (the manager's downloads or
// collections), removed by reset() or when this goes. The notifier must
// outlive it.
class NotifierListener {
  public:
    NotifierListener() = default;
    ~NotifierListener() { reset(); }
    NotifierListener(const NotifierListener&) = delete;
    NotifierListener& operator=(const NotifierListener&) = delete;

    void listen(ChangeNotifier& notifier, ChangeNotifier::Listener listener) {
        reset();
        notifier_ = &notifier;
        token_ = notifier.addListener(std::move(listener));
    }
    void reset() {
        if (notifier_ != nullptr) {
            notifier_->removeListener(token_);
            notifier_ = nullptr;
        }
    }

  private:
    ChangeNotifier* notifier_ = nullptr;
    ChangeNotifier::Token token_ = 0;
};

// A download page holder's hold on the download manager: the registry's
// manager, or none when the window runs without one, and one listener on
// the notifier `follow` picks from it (the records or the collections),
// calling `changed` after each change until reset() or the hold's end.
// Start-up's manager outlives every page.
class DownloadManagerHold {
  public:
    using Follow = std::function<ChangeNotifier&(services::DownloadManager&)>;
    DownloadManagerHold(const Follow& follow, ChangeNotifier::Listener changed);

    services::DownloadManager* manager() const { return manager_; }
    void reset() { listener_.reset(); }

    // The error a page shows without a manager.
    static QString unavailableText();

  private:
    services::DownloadManager* manager_ = nullptr;
    NotifierListener listener_;
};

// The collections in the downloads page's order: "songs" first, then by
// "title" in code-unit order (upper case before lower case).
List orderedCollections(const Map& collections);
// The addresses a collection's picture is made of: an album shows its first
// song's cover, any other collection up to four of its songs'.
QStringList collectionThumbnails(const Map& collection);

}  // namespace tunora::app

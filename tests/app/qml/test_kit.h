#pragma once

// TestKit ("Tunora.Testing"): what a Qt Quick Test case needs around a view.
// While it lives it is the program's ItemActions (a FakeActions whose
// records the case reads), it serves artwork from a loopback server, makes
// Values and section lists from JSON, and asks the confirm sheet.

#include "fake_actions.h"
#include "support/fake_http_server.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace tunora::app::test {

class TestKit : public QObject {
    Q_OBJECT
    // The loopback server's address, without a trailing slash.
    Q_PROPERTY(QString base READ base CONSTANT)
    // The last confirm answer: -1 none yet, 0 false, 1 true.
    Q_PROPERTY(int answer READ answer NOTIFY answered)

  public:
    explicit TestKit(QObject* parent = nullptr);

    QString base() const;
    int answer() const { return answer_; }
    void setAnswer(bool done) {
        answer_ = done ? 1 : 0;
        Q_EMIT answered();
    }

    // A Value from JSON, "{base}" replaced by the server's address.
    Q_INVOKABLE QVariant value(const QString& json) const;
    // A SectionListModel over the JSON list of shelves (owned by the kit).
    Q_INVOKABLE QObject* sections(const QString& json);
    // The next answers of getMoreItems, in order.
    // A stored song list (parented to the kit) of these songs, under their
    // item keys, whose tap plays the whole list when `playsList`.
    Q_INVOKABLE QObject* storedSongs(const QString& json, bool playsList);
    Q_INVOKABLE void addMoreAnswer(const QString& json);
    Q_INVOKABLE void setOwnPlaylists(const QString& json);
    Q_INVOKABLE void setLibrary(const QString& json);
    // `path` answers a small PNG, or `status` with no body.
    Q_INVOKABLE void serveImage(const QString& path, int status = 200);
    // `path` holds its answer while the kit lives.
    Q_INVOKABLE void holdImage(const QString& path);
    // The interface language, as the "LANGUAGE" setting sets it ("en", "it", ...).
    Q_INVOKABLE void setLanguage(const QString& code);

    // The paths the loopback server was asked for, in order.
    Q_INVOKABLE QStringList requestedPaths() const;

    // What the views asked for.
    Q_INVOKABLE QStringList messages() const { return actions_.messages; }
    // The links handed to the share interface, and the build's web address
    // they start with.
    Q_INVOKABLE QStringList shared() const { return actions_.shared; }
    Q_INVOKABLE QString musicOrigin() const;
    Q_INVOKABLE QStringList played() const;
    Q_INVOKABLE QStringList pushed() const;
    // Each playAll(): the titles handed over, then "@" and the index.
    Q_INVOKABLE QStringList playedAll() const;
    Q_INVOKABLE QStringList continuations() const { return actions_.continuations; }
    Q_INVOKABLE int songWindows() const { return static_cast<int>(actions_.songWindows.size()); }
    Q_INVOKABLE int playlistWindows() const { return static_cast<int>(actions_.playlistWindows.size()); }
    Q_INVOKABLE QStringList additions() const;
    Q_INVOKABLE bool inLibrary(const QString& key) const { return actions_.library.contains(key); }

    // Asks the confirm sheet; answer() holds what it answered.
    Q_INVOKABLE void ask(const QString& message);
    // A progress of its own for the import dialog, and one state for it.
    Q_INVOKABLE QObject* importProgress();
    Q_INVOKABLE void sendImportState(QObject* progress, int total, int current, const QString& message, bool complete,
                                     bool error);

  Q_SIGNALS:
    void answered();

  private:
    FakeActions actions_;
    tunora::test::FakeHttpServer server_;
    int answer_ = -1;
};

}  // namespace tunora::app::test

#pragma once

// The search page's fakes for Qt Quick Test cases ("Tunora.Testing"):
//
// FakeSearchService: a loopback fake of the music service's "search" and
// "music/get_search_suggestions" endpoints, and a real client pointed at it,
// registered in sl() as the program's client while the fake lives. It also opens the
// store in a temporary folder (once per process) with the boxes "SETTINGS"
// and "SEARCH_HISTORY", which the holder writes and the client reads.
//
// ActionRecorder: FakeActions (installed as the process-wide ItemActions
// while it lives) that also tells QML what it recorded.

#include "app/views/item_actions.h"
#include "devuduv/devuduv.h"
#include "fake_actions.h"
#include "registered_services.h"
#include "support/fake_http_server.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>

namespace tunora::app::test {

class FakeSearchService : public QObject {
    Q_OBJECT
    // What each search asked for, in order: its "query", or "params:" and the
    // endpoint's params, then " ctoken:" and the token for a next page.
    Q_PROPERTY(QStringList searches READ searches NOTIFY requested)
    Q_PROPERTY(QStringList suggestionInputs READ suggestionInputs NOTIFY requested)

  public:
    explicit FakeSearchService(QObject* parent = nullptr);
    ~FakeSearchService() override;

    // Answers the search whose description (see `searches`) is `match` with
    // `json`, or with `status` and no body. A held answer waits for
    // release(match).
    Q_INVOKABLE void answer(const QString& match, const QString& json, bool held = false);
    Q_INVOKABLE void fail(const QString& match, int status, bool held = false);
    // The suggestions' answer for an input, held like a search's.
    Q_INVOKABLE void answerSuggestions(const QString& input, const QString& json, bool held = false);
    Q_INVOKABLE void release(const QString& match);
    Q_INVOKABLE void forget();
    // An answer of the service's text suggestions.
    Q_INVOKABLE QString textSuggestions(const QStringList& texts) const;
    // A request of the client that failed outright, as the guard sees it.
    Q_INVOKABLE void stampConnectionError();

    // A member of tests/data/devuduv/search.json, as JSON text.
    Q_INVOKABLE QString fixture(const QString& member) const;
    // One of tests/data/search/, as JSON text.
    Q_INVOKABLE QString ownFixture(const QString& name) const;
    // A recorded real answer of the shared fixtures, or "" without them.
    Q_INVOKABLE QString recorded(const QString& relativePath) const;

    // A route extra for a "more" page of this endpoint.
    Q_INVOKABLE QVariant moreExtra(const QString& query, const QString& params) const;

    // The store: the history's keys in the box's order, a value, and the
    // setting "SEARCH_HISTORY" (undefined removes it).
    Q_INVOKABLE QStringList historyKeys() const;
    Q_INVOKABLE QString historyValue(const QString& key) const;
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void addHistory(const QString& query);
    Q_INVOKABLE void setHistorySetting(const QVariant& value);

    QStringList searches() const { return searches_; }
    QStringList suggestionInputs() const { return suggestionInputs_; }

  Q_SIGNALS:
    void requested();

  private:
    struct Answer {
        int status = 200;
        QByteArray body{};
        bool held = false;
    };
    Task<> respond(const HttpServerRequest& request, HttpResponder& responder);

    std::map<QString, Answer> answers_;
    std::map<QString, Answer> suggestions_;
    QStringList released_;
    QStringList searches_;
    QStringList suggestionInputs_;
    tunora::test::FakeHttpServer server_;
    std::unique_ptr<devuduv::DEVuduv> client_;
    // Last: the registry lets the client go before it does.
    RegisteredServices registered_;
};

class ActionRecorder : public QObject, public FakeActions {
    Q_OBJECT
    Q_PROPERTY(QStringList played READ played NOTIFY recorded)
    Q_PROPERTY(QStringList pushed READ pushed NOTIFY recorded)
    Q_PROPERTY(QStringList songWindows READ songWindows NOTIFY recorded)
    Q_PROPERTY(QStringList playlistWindows READ playlistWindows NOTIFY recorded)

  public:
    explicit ActionRecorder(QObject* parent = nullptr) : QObject(parent) {}

    // The JSON of the extra of the latest push.
    Q_INVOKABLE QString lastExtra() const;

    // What FakeActions recorded, as QML reads it: the songs' video ids, the
    // pushed locations, the playlist windows' titles.
    QStringList played() const;
    QStringList pushed() const;
    QStringList songWindows() const;
    QStringList playlistWindows() const;

    // The recorded requests, each also told to QML; the rest as FakeActions
    // answers them.
    void playSong(Map song) override;
    void push(const QString& location, Value extra) override;
    void openSongWindow(Map item) override;
    void openPlaylistWindow(Map item) override;

  Q_SIGNALS:
    void recorded();
};

}  // namespace tunora::app::test

#pragma once

// PageCubit: the base of the pages' state holders. A holder is made with its
// page and declared in the page's QML as `id: holder`; the page binds the
// route's extra to it (`extra: page.extra`) when the route has one. It starts
// its first load when its component is complete (begin()), once the extra is
// set, and is closed by the branch's navigator when its page leaves the
// navigation stack (close(); its destruction closes it as well). A holder
// made in C++ starts with componentComplete().
//
// States: Loading (the initial state), Success and Error with the failure's
// text. Every publish emits stateChanged() and published(), also when the
// state equals the last (the views of a page rebuild on every publish).
//
// Three rules hold for every holder built on this base:
// - Only the newest request publishes. A request takes a Ticket; starting a
//   newer one (newRequest()) makes every older ticket stale, and a stale
//   ticket's answer changes nothing.
// - Nothing publishes once the holder is closed or gone. A coroutine keeps
//   its Ticket across its awaits and checks it after every one of them,
//   before it touches the holder: the ticket holds the holder weakly, so a
//   destroyed holder is never touched. The publish steps themselves do
//   nothing once the holder is closed.
// - Nothing thrown reaches QML. The invokables start their work through
//   start(), and the work catches what it throws: a failure is logged under
//   the holder's category and published as the error text, or dropped.

#include "platform/async/task.h"
#include "platform/core/log.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>

namespace tunora::app {

class PageCubit : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("A page's holder is made by its page")
    // The route's extra, as the page hands it over; see readExtra().
    Q_PROPERTY(QVariant extra READ extra WRITE setExtra NOTIFY extraChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)

  public:
    enum class State { Loading, Success, Error };
    Q_ENUM(State)

    ~PageCubit() override;

    State state() const { return state_; }
    QString errorText() const { return errorText_; }
    bool isClosed() const { return closed_; }

    QVariant extra() const { return extra_; }
    void setExtra(const QVariant& extra);

    void classBegin() override {}
    // Starts the holder (begin()), once: the first call does, later ones
    // do nothing.
    void componentComplete() override;

    // The page has gone: nothing the holder started publishes from now on.
    // Closing twice is closing once.
    Q_INVOKABLE void close();

    // What a request holds across its awaits: the holder, weakly, and the
    // generation it was started in.
    class Ticket {
      public:
        Ticket() = default;
        // The holder is alive and open, and no newer request has started.
        bool live() const;
        // The holder is alive and open, whatever started since.
        bool open() const;
        std::uint64_t generation() const { return generation_; }

      private:
        friend class PageCubit;
        Ticket(PageCubit* holder, std::uint64_t generation) : holder_(holder), generation_(generation) {}
        QPointer<PageCubit> holder_;
        std::uint64_t generation_ = 0;
    };

  Q_SIGNALS:
    void stateChanged();
    // Each published state, also when it equals the last.
    void published();
    void closedChanged();
    void extraChanged();

  protected:
    // `category`: the holder's logging category, a string literal.
    explicit PageCubit(const char* category, QObject* parent = nullptr);

    const Logger& log() const { return log_; }

    // A new request: every ticket handed out before is stale from now on.
    Ticket newRequest();
    // A ticket of the current generation (a next page of the result shown),
    // which a newer request makes stale as well.
    Ticket currentRequest();

    // The publish steps; each does nothing once the holder is closed. A
    // subclass sets its own fields first, then publishes.
    void publishLoading();
    void publishSuccess();
    void publishError(const QString& text);

    // Runs `task` without waiting for it. The task is expected to catch its
    // own failures; whatever still escapes it is logged under the holder's
    // category, never passed on.
    void start(Task<> task, const char* what);

    // The text of a failure, as the error state shows it.
    static QString describe(const std::exception& error);
    // Logs a failure of `what` under the holder's category.
    void logFailure(const char* what, const QString& text) const;

    // The holder's first work, run once by componentComplete(): a first
    // load, or a first publish of what it follows.
    virtual void begin() {}
    bool begun() const { return begun_; }

    // Reads a new extra into the holder's own fields; false refuses it (the
    // extra stays as it was and extraChanged() is not emitted), as a holder
    // does whose request has already started from the old one.
    virtual bool readExtra(const QVariant& extra) {
        (void)extra;
        return true;
    }

    // Called once, by the first close(): a subclass drops what it listens
    // to. The holder is already closed when it runs. The destructor closes
    // the holder without it (a subclass's own destructor has run by then).
    virtual void closing() {}

  private:
    void publish(State state, const QString& errorText);

    Logger log_;
    State state_ = State::Loading;
    QString errorText_;
    QVariant extra_;
    bool begun_ = false;
    bool closed_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace tunora::app

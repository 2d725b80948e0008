#include "app/holders/page_cubit.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// Awaits a started task and logs whatever it still throws under `log`. Its
// parameters are copies, so it outlives the holder that started it.
Task<> loggedUnder(Task<> task, Logger log, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        log.warning(QString::fromUtf8(what) + u" failed: "_s + QString::fromUtf8(error.what()));
    } catch (...) {
        log.warning(QString::fromUtf8(what) + u" failed with an unknown exception"_s);
    }
}

}  // namespace

bool PageCubit::Ticket::live() const { return open() && holder_->generation_ == generation_; }

bool PageCubit::Ticket::open() const { return holder_ && !holder_->closed_; }

PageCubit::PageCubit(const char* category, QObject* parent) : QObject(parent), log_(category) {}

PageCubit::~PageCubit() {
    // Tickets hold the holder through QPointer, which is cleared after the
    // destructors have run; closing first keeps a resumption from this point
    // on away from a half-destroyed holder.
    closed_ = true;
}

void PageCubit::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    ++generation_;
    closing();
    Q_EMIT closedChanged();
}

void PageCubit::setExtra(const QVariant& extra) {
    if (!readExtra(extra)) {
        return;
    }
    extra_ = extra;
    Q_EMIT extraChanged();
}

void PageCubit::componentComplete() {
    if (begun_) {
        return;
    }
    begun_ = true;
    begin();
}

PageCubit::Ticket PageCubit::newRequest() { return Ticket(this, ++generation_); }

PageCubit::Ticket PageCubit::currentRequest() { return Ticket(this, generation_); }

void PageCubit::publish(State state, const QString& errorText) {
    if (closed_) {
        return;
    }
    state_ = state;
    errorText_ = errorText;
    Q_EMIT stateChanged();
    Q_EMIT published();
}

void PageCubit::publishLoading() { publish(State::Loading, QString()); }

void PageCubit::publishSuccess() { publish(State::Success, QString()); }

void PageCubit::publishError(const QString& text) { publish(State::Error, text); }

void PageCubit::start(Task<> task, const char* what) { detach(loggedUnder(std::move(task), log_, what), what); }

QString PageCubit::describe(const std::exception& error) {
    QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? u"Unknown failure"_s : text;
}

void PageCubit::logFailure(const char* what, const QString& text) const {
    log_.warning(QString::fromUtf8(what) + u" failed: "_s + text);
}

}  // namespace tunora::app

#pragma once

// BottomMessage: the one way a short result message is shown. showText()
// queues the text; the window shows one message at a time, each for
// its duration (1500 ms unless the caller gives another), and the next one
// follows when it closes. QML reads
// the singleton `BottomMessage` (`text`, `showing`) and calls
// BottomMessage.showText(text).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>

class QQmlEngine;
class QJSEngine;

namespace tunora::app {

class BottomMessage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY textChanged)

  public:
    static constexpr std::chrono::milliseconds kDuration{1500};

    static BottomMessage& instance();
    static BottomMessage* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void showText(const QString& text);
    void showText(const QString& text, std::chrono::milliseconds duration);

    QString text() const { return showing_ ? current_ : QString(); }
    bool showing() const { return showing_; }
    // How long the message shown now stays.
    std::chrono::milliseconds shownFor() const { return shownFor_; }
    // Messages waiting behind the one shown.
    std::size_t waiting() const { return queue_.size(); }
    // The duration of the messages shown without one of their own.
    void setDuration(std::chrono::milliseconds duration) { duration_ = duration; }

  Q_SIGNALS:
    void textChanged();

  private:
    // One per process: QML takes it through create(), which Qt 6.4 would
    // bypass for a default-constructible type.
    BottomMessage();
    void showNext();

    struct Queued {
        QString text;
        std::chrono::milliseconds duration;
    };
    std::deque<Queued> queue_;
    std::chrono::milliseconds duration_ = kDuration;
    std::chrono::milliseconds shownFor_{0};
    QString current_;
    bool showing_ = false;
    QTimer timer_;
};

}  // namespace tunora::app

#pragma once

// Collects the messages logged under one category while it lives; messages of
// other categories go on to the handler that was there before. One capture at
// a time.

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace tunora::test {

class LogCapture {
  public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& messages() const { return messages_; }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QByteArray category_;
    QStringList messages_;
    QtMessageHandler previous_;
};

}  // namespace tunora::test

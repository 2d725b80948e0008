#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tunora {

// A named logger over Qt's logging categories. Names are dotted
// ("larder", "YoutubeUnspool.HttpClient"); each name maps to one category that
// lives for the process, so levels can be switched with QT_LOGGING_RULES.
// Never pass a secret to a logger.
class Logger {
  public:
    explicit Logger(const char* name);

    const QLoggingCategory& category() const { return *category_; }
    const char* name() const { return category_->categoryName(); }

    void debug(const QString& message) const;
    void info(const QString& message) const;
    void warning(const QString& message) const;
    void error(const QString& message) const;

  private:
    const QLoggingCategory* category_;
};

// The category of a name, made on first use and kept for the process.
const QLoggingCategory& logCategory(const char* name);

}  // namespace tunora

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

// Text from outside (a service's answer, a backup's record, a file's name,
// what a user typed) as it goes into a log message: on one line and
// readable, whatever it holds. Backslash, line breaks and tabs are written
// as \\, \n, \r and \t; every other control character, the line and
// paragraph separators, the invisible format characters (bidirectional
// overrides, zero-width marks) and a lone surrogate as \u{XXXX}, so that
// nothing can forge a line of its own or turn the line around. Longer than
// `maxLength` characters of the text, it is cut there (never inside a
// surrogate pair) and "... (N more characters)" follows.
inline constexpr qsizetype kLoggedOutsideText = 200;
QString forLog(QStringView outside, qsizetype maxLength = kLoggedOutsideText);

// The category of a name, made on first use and kept for the process.
const QLoggingCategory& logCategory(const char* name);

}  // namespace tunora

/*
 * Maps logger names to Qt categories and makes outside text fit for one log line. A Logger looks
 * its category up once, in its constructor, and then logs through the kept pointer without taking
 * the table's lock. forLog() is separate: callers apply it to the text before passing a message
 * on.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tunora {

namespace {

struct CategoryEntry {
    std::string name;  // owns the text the category points at
    std::unique_ptr<QLoggingCategory> category;
};

}  // namespace

const QLoggingCategory& logCategory(const char* name) {
    // One event loop runs all of the program's code, but logging may happen
    // from libmpv's callbacks too, so the table is guarded.
    static std::mutex mutex;
    static std::map<std::string, CategoryEntry, std::less<>> table;
    std::lock_guard lock(mutex);
    auto it = table.find(std::string_view(name));
    if (it == table.end()) {
        CategoryEntry entry;
        entry.name = name;
        // The category is made only once the entry sits in the map, because it keeps the pointer
        // to the name: moving a short std::string can change where its characters are. Map nodes
        // stay put afterwards, so the returned reference outlives the lock.
        it = table.emplace(entry.name, std::move(entry)).first;
        // Debug lines are off unless QT_LOGGING_RULES turns them on.
        it->second.category =
            std::make_unique<QLoggingCategory>(it->second.name.c_str(), QtInfoMsg);
    }
    return *it->second.category;
}

QString forLog(QStringView outside, qsizetype maxLength) {
    QString out;
    out.reserve(std::min(outside.size(), maxLength) + 16);
    qsizetype i = 0;
    for (; i < outside.size() && i < maxLength; ++i) {
        const QChar c = outside[i];
        if (c.isHighSurrogate() && i + 1 < outside.size() && outside[i + 1].isLowSurrogate()) {
            // With maxLength 200, a pair starting at index 199 would end past the limit, so the
            // text is cut at 199.
            if (i + 1 >= maxLength) {
                break;  // the pair does not fit: cut before it
            }
            out += c;
            out += outside[++i];
            continue;
        }
        switch (c.unicode()) {
            case u'\\': out += u"\\\\"; continue;
            case u'\n': out += u"\\n"; continue;
            case u'\r': out += u"\\r"; continue;
            case u'\t': out += u"\\t"; continue;
            default: break;
        }
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            c.isSurrogate()) {
            out += QStringLiteral("\\u{") +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
                   QLatin1Char('}');
            continue;
        }
        out += c;
    }
    if (i < outside.size()) {
        // Counts UTF-16 units of the input, not of the escaped output: 250 units cut at 200 report
        // 50 more.
        out += QStringLiteral("... (%1 more characters)").arg(outside.size() - i);
    }
    return out;
}

Logger::Logger(const char* name) : category_(&logCategory(name)) {}

// noquote() keeps QDebug from adding quotes and escaping the message a second time.
void Logger::debug(const QString& message) const { qCDebug((*category_)).noquote() << message; }

void Logger::info(const QString& message) const { qCInfo((*category_)).noquote() << message; }

void Logger::warning(const QString& message) const { qCWarning((*category_)).noquote() << message; }

void Logger::error(const QString& message) const { qCCritical((*category_)).noquote() << message; }

}  // namespace tunora

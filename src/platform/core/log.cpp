#include "platform/core/log.h"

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
        it = table.emplace(entry.name, std::move(entry)).first;
        // Debug lines are off unless QT_LOGGING_RULES turns them on.
        it->second.category =
            std::make_unique<QLoggingCategory>(it->second.name.c_str(), QtInfoMsg);
    }
    return *it->second.category;
}

Logger::Logger(const char* name) : category_(&logCategory(name)) {}

void Logger::debug(const QString& message) const { qCDebug((*category_)).noquote() << message; }

void Logger::info(const QString& message) const { qCInfo((*category_)).noquote() << message; }

void Logger::warning(const QString& message) const { qCWarning((*category_)).noquote() << message; }

void Logger::error(const QString& message) const { qCCritical((*category_)).noquote() << message; }

}  // namespace tunora

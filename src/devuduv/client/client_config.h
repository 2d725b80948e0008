#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace tunora::devuduv {

// The client's configuration: the visitor id the service handed out ("" while
// none is known) and the language and location start-up gives. Immutable: a
// new visitor id makes a new configuration.
class YTConfig {
  public:
    YTConfig(QString visitorData, QString language, QString location)
        : visitorData_(std::move(visitorData)), language_(std::move(language)), location_(std::move(location)) {}

    const QString& visitorData() const { return visitorData_; }
    const QString& language() const { return language_; }
    const QString& location() const { return location_; }

    // The same configuration with `visitorData` when given, else this one's.
    YTConfig copyWith(const std::optional<QString>& visitorData) const {
        return YTConfig(visitorData.value_or(visitorData_), language_, location_);
    }

  private:
    QString visitorData_;
    QString language_;
    QString location_;
};

}  // namespace tunora::devuduv

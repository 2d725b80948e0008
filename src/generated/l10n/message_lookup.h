#pragma once

// The six message catalogues and the process-wide message lookup.
//
// A catalogue (MessageLookup) maps message keys to entries: a fixed text, or
// a function of a count (QueuedCount's "Queued (<n>)", nSongs' plural
// choice). Each is made on first use from the tables that the build writes
// from src/generated/catalogues and lives as long as the process.
//
// The process-wide lookup starts as a placeholder that answers every lookup
// with the English text it is given; initializeMessages() replaces it, once,
// by a registry-backed lookup whose table only grows. Lookups follow the
// current locale name (intl.h). Everything runs on the UI thread.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tunora::l10n {

class MessageEntry {
  public:
    enum class Kind { Simple, Counted, Plural };

    MessageEntry() = default;
    MessageEntry(Kind kind, QString text, QString zero, QString one, QString argument);

    Kind kind() const { return kind_; }
    // The message for `count` (ignored by a simple message; a counted message
    // without a count shows its text with the placeholder left in).
    QString text(std::optional<double> count = std::nullopt) const;

  private:
    QString fill(const QString& form, double count) const;

    Kind kind_ = Kind::Simple;
    QString text_;  // the fixed text, the counted text, or the plural's other form
    QString zero_;
    QString one_;
    QString placeholder_;  // "{argument}"
};

class MessageLookup {
  public:
    explicit MessageLookup(std::size_t catalogueIndex);
    MessageLookup(const MessageLookup&) = delete;
    MessageLookup& operator=(const MessageLookup&) = delete;

    // "en", "es", "hi", "it", "tr" or "ur".
    const QString& localeName() const { return localeName_; }
    // The entry of `key`, or null when this catalogue lacks it.
    const MessageEntry* entry(const QString& key) const;
    // Every key, in the catalogue's order.
    const QStringList& keys() const { return keys_; }

  private:
    QString localeName_;
    QHash<QString, MessageEntry> messages_;
    QStringList keys_;
};

// The catalogue whose locale name is exactly `name` ("en", "es", "hi", "it",
// "tr", "ur": no case folding, no prefix match), made on first use; null for
// any other name.
const MessageLookup* findExact(const QString& name);
// Whether findExact finds a catalogue.
bool messagesExistFor(const QString& name);
// findExact of the name that verifiedLocale() finds among the catalogues, or
// null.
const MessageLookup* findGeneratedMessagesFor(const QString& name);

// Makes the catalogue of `localeName` (verified against the six) available to
// the process-wide lookup. False when no catalogue matches; completes at once.
bool initializeMessages(const QString& localeName);

// A lookup as the accessor's getters make it: the catalogue of the current
// locale name, the entry of `key` applied to `count`; `englishText` when
// there is no catalogue or entry. With no English text (nSongs) and nothing
// found, none.
std::optional<QString> lookupMessage(const std::optional<QString>& englishText, const QString& key,
                                     std::optional<double> count = std::nullopt);

// The keys that have a getter on S, in key order.
QStringList getterKeys();

}  // namespace tunora::l10n

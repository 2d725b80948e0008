/*
 * Turns the built-in tables into catalogues and answers message lookups from them.
 * initializeMessages matches a locale name to a catalogue and enters it in the registry;
 * lookupMessage then finds the catalogue for the current locale name and remembers it until that
 * name changes. Catalogues are owned by a static array in findExact, and the registry only borrows
 * pointers to them. Until a first catalogue is installed, each lookup hands back the English text
 * it was given.
 */
#include "generated/l10n/message_lookup.h"

#include "generated/l10n/catalogue_data.h"
#include "generated/l10n/intl.h"

#include <array>
#include <memory>

namespace tunora::l10n {

namespace {

// A null table field becomes a null string, so an entry can leave the forms it does not use null.
QString fromData(const char16_t* text) { return text == nullptr ? QString() : QString::fromUtf16(text); }

// The registry-backed lookup. Until `installed` the lookup is the
// placeholder.
struct Registry {
    bool installed = false;
    QHash<QString, const MessageLookup*> table;
    // The locale name of the last lookup and the catalogue found for it
    // (possibly none).
    std::optional<QString> lastLocale;
    const MessageLookup* lastCatalogue = nullptr;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

MessageEntry::MessageEntry(Kind kind, QString text, QString zero, QString one, QString argument)
    : kind_(kind),
      text_(std::move(text)),
      zero_(std::move(zero)),
      one_(std::move(one)),
      placeholder_(argument.isEmpty() ? QString() : u'{' + argument + u'}') {}

QString MessageEntry::fill(const QString& form, double count) const {
    // Works on a copy, since replace changes its string in place and the stored form must keep its
    // placeholder for later counts. With the placeholder "{n}", "{n} Songs" and 5 give "5 Songs".
    QString result = form;
    return result.replace(placeholder_, countText(count));
}

QString MessageEntry::text(std::optional<double> count) const {
    switch (kind_) {
        case Kind::Simple: return text_;
        case Kind::Counted: return count ? fill(text_, *count) : text_;
        case Kind::Plural:
            if (!count) {
                return text_;
            }
            // Whichever form is chosen gets filled, so the zero and one forms may hold the
            // placeholder too.
            return fill(pluralChoice(*count, zero_, one_, text_), *count);
    }
    return text_;
}

// The index is not checked here: it must be below kCatalogueCount, as findExact's loop ensures.
MessageLookup::MessageLookup(std::size_t catalogueIndex) {
    const data::Catalogue& catalogue = data::kCatalogues[catalogueIndex];
    localeName_ = fromData(catalogue.localeName);
    messages_.reserve(static_cast<qsizetype>(catalogue.size));
    keys_.reserve(static_cast<qsizetype>(catalogue.size));
    for (std::size_t i = 0; i < catalogue.size; ++i) {
        const data::Entry& e = catalogue.entries[i];
        MessageEntry::Kind kind = MessageEntry::Kind::Simple;
        if (e.kind == data::EntryKind::Counted) {
            kind = MessageEntry::Kind::Counted;
        } else if (e.kind == data::EntryKind::Plural) {
            kind = MessageEntry::Kind::Plural;
        }
        const QString key = fromData(e.key);
        // The list keeps the table's order, which the hash does not. If a key occurred twice, the
        // hash would keep the later entry and the list would show both.
        keys_.append(key);
        messages_.insert(key,
                         MessageEntry(kind, fromData(e.text), fromData(e.zero), fromData(e.one), fromData(e.argument)));
    }
}

const MessageEntry* MessageLookup::entry(const QString& key) const {
    const auto it = messages_.constFind(key);
    // The pointer stays valid as long as the catalogue, because the hash is filled only in the
    // constructor.
    return it == messages_.constEnd() ? nullptr : &it.value();
}

const MessageLookup* findExact(const QString& name) {
    // Slots share their index with kCatalogues, and the loop also stops at the array's size. Each
    // catalogue sits behind its own pointer and is never replaced, so its address can be handed
    // out for good.
    static std::array<std::unique_ptr<MessageLookup>, 8> made;
    for (std::size_t i = 0; i < data::kCatalogueCount && i < made.size(); ++i) {
        if (name == QStringView(data::kCatalogues[i].localeName)) {
            if (!made[i]) {
                made[i] = std::make_unique<MessageLookup>(i);
            }
            return made[i].get();
        }
    }
    return nullptr;
}

bool messagesExistFor(const QString& name) {
    // An exception while a catalogue is being built, such as a failed allocation, counts as no
    // catalogue.
    try {
        return findExact(name) != nullptr;
    } catch (...) {
        return false;
    }
}

const MessageLookup* findGeneratedMessagesFor(const QString& name) {
    const std::optional<QString> verified = verifiedLocale(name, &messagesExistFor);
    return verified ? findExact(*verified) : nullptr;
}

bool initializeMessages(const QString& localeName) {
    // Every catalogue is part of the program, so there is nothing to load:
    // the loader table is just the set of names.
    const auto hasLoader = [](const QString& name) { return findExact(name) != nullptr; };
    // The test builds the catalogue it matches. "es_419" fails as it stands and then passes as
    // "es", the name used from here on.
    const std::optional<QString> name = verifiedLocale(localeName, hasLoader);
    if (!name) {
        return false;
    }
    Registry& r = registry();
    // Set only after a match, so a failed first call leaves the placeholder in force, and a later
    // failure leaves the registry as it was.
    r.installed = true;
    if (!r.table.contains(*name)) {
        const QString canonical = canonicalizedLocale(*name);
        if (const MessageLookup* catalogue = findGeneratedMessagesFor(canonical)) {
            r.table.insert(*name, catalogue);
            r.table.insert(canonical, catalogue);
        }
        // An earlier lookup under this name may have remembered that there was no catalogue.
        // Forgetting that makes the next lookup consult the table again.
        if (r.lastLocale == *name) {
            r.lastLocale.reset();
            r.lastCatalogue = nullptr;
        }
    }
    return true;
}

std::optional<QString> lookupMessage(const std::optional<QString>& englishText, const QString& key,
                                     std::optional<double> count) {
    Registry& r = registry();
    if (!r.installed) {
        return englishText;
    }
    const QString locale = currentLocaleName();
    // Matches against the names installed so far, not against all catalogues. A miss is remembered
    // as well, as null, so the search runs once per change of name: "en_US" finds "en" once that
    // is in the table.
    if (r.lastLocale != locale) {
        const std::optional<QString> verified =
            verifiedLocale(locale, [&r](const QString& name) { return r.table.contains(name); });
        r.lastLocale = locale;
        r.lastCatalogue = verified ? r.table.value(*verified) : nullptr;
    }
    if (r.lastCatalogue == nullptr) {
        return englishText;
    }
    const MessageEntry* entry = r.lastCatalogue->entry(key);
    if (entry == nullptr) {
        return englishText;
    }
    return entry->text(count);
}

QStringList getterKeys() {
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(data::kGetterCount));
    for (std::size_t i = 0; i < data::kGetterCount; ++i) {
        keys.append(QString::fromUtf16(data::kGetterKeys[i]));
    }
    return keys;
}

}  // namespace tunora::l10n

#pragma once

// The catalogues as the build writes them from src/generated/catalogues: plain
// constant tables, read once by MessageLookup (message_lookup.h).

#include <cstddef>
#include <iterator>

namespace tunora::l10n::data {

enum class EntryKind {
    // `text` is the message.
    Simple,
    // `text` with "{<argument>}" standing for the count.
    Counted,
    // The plural choice among `zero`, `one` and `text` (the other form, with
    // "{<argument>}" standing for the count).
    Plural,
};

struct Entry {
    const char16_t* key;
    EntryKind kind;
    const char16_t* text;
    const char16_t* zero;
    const char16_t* one;
    const char16_t* argument;
};

struct Catalogue {
    const char16_t* localeName;
    const Entry* entries;
    std::size_t size;
};

// English first, then the other languages in the order of the supported
// locales.
extern const Catalogue kCatalogues[];
extern const std::size_t kCatalogueCount;

// The keys that have a getter on S, in key order.
extern const char16_t* const kGetterKeys[];
extern const std::size_t kGetterCount;

}  // namespace tunora::l10n::data

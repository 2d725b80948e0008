#pragma once

// Reading the music service's answers: the path walk every parser uses, the
// continuation string that pages through results, and the few value rules
// that the parsers share.
//
// Error contract: nav() throws NavError (a ProgramError) for a step that the
// value it reaches cannot take; the other readers throw ProgramError for a
// value of the wrong kind. Nothing here catches: a malformed answer reaches
// the operation that reads it.

#include "platform/core/error.h"
#include "platform/value/value.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace tunora::devuduv {

// A step of nav() that the value it reaches cannot take.
class NavError : public ProgramError {
  public:
    using ProgramError::ProgramError;
};

namespace detail {
template <std::size_t N>
struct KeyChars {
    char chars[N]{};
    constexpr KeyChars(const char (&text)[N]) { std::copy_n(text, N, chars); }
};
// The lasting text of an ASCII key, or a text of its own once the lasting
// texts are full.
QString lookupKey(std::string_view ascii);
}  // namespace detail

// A key of the service's answers, written "videoId"_key: made once, as the
// lasting text that the JSON reader gives the same key in every answer, so
// that the key a lookup finds is the very same characters, which valuesOf()
// and Map's hashed lookups tell by their address; copies of it count
// nothing. Any key works; only keys the reader keeps lasting (short ones)
// gain.
template <detail::KeyChars K>
[[gnu::always_inline]] inline const QString& operator""_key() {
    static const QString key = detail::lookupKey(std::string_view(K.chars, sizeof K.chars - 1));
    return key;
}

// One step of a path: a map key or a list position. Keys are usually written
// as "…"_key or u"…"_s literals, which cost no allocation.
class Step {
  public:
    Step(QString key) : key_(std::move(key)), isKey_(true) {}
    Step(qsizetype index) : index_(index) {}
    Step(int index) : index_(qsizetype(index)) {}

    bool isKey() const { return isKey_; }
    // Empty for a position.
    const QString& key() const { return key_; }
    // 0 for a key.
    qsizetype index() const { return index_; }

  private:
    QString key_;
    qsizetype index_ = 0;
    bool isKey_ = false;
};

namespace detail {
// A step of a path written as a template argument: a key's characters or a
// position.
struct PathStep {
    static constexpr std::size_t kMaxKey = 48;
    char key[kMaxKey]{};
    std::size_t keySize = 0;
    int index = 0;
    bool isKey = false;

    template <std::size_t N>
    consteval PathStep(const char (&text)[N]) : keySize(N - 1), isKey(true) {
        static_assert(N <= kMaxKey, "a longer key than a path step holds");
        std::copy_n(text, N, key);
    }
    consteval PathStep(int position) : index(position) {}
};

inline Step toStep(const PathStep& step) {
    return step.isKey ? Step(lookupKey(std::string_view(step.key, step.keySize))) : Step(step.index);
}
}  // namespace detail

// A path written once, in a template's arguments, and made once, its keys as
// "…"_key makes them: path<"title", "runs", 0>(). For the paths parsers walk
// for every entry, where building the steps on each walk would cost more
// than the walk.
template <detail::PathStep... S>
[[gnu::always_inline]] inline const std::array<Step, sizeof...(S)>& path() {
    static const std::array<Step, sizeof...(S)> steps{detail::toStep(S)...};
    return steps;
}

// Walks `root` along `path`. Null stays null through every later step; a map
// takes a key (a missing key gives null); a list takes a position. Any other
// step - a position out of range, a key on a list, a position on a map, any
// step on a scalar - throws NavError. An empty path gives the root.
// The result refers into `root`, which must outlive it.
const Value& nav(const Value& root, std::span<const Step> path);
inline const Value& nav(const Value& root, std::initializer_list<Step> path) {
    return nav(root, std::span<const Step>(path.begin(), path.size()));
}
namespace detail {
const Value& walk(const Value& at, std::span<const Step> path, std::size_t from);
}  // namespace detail
// The rest of a walk: `at` is what path[0, from) led to, and the steps from
// `from` on are taken as nav() takes them, its messages naming the whole
// path. Parsers that walk several paths through one value look that value
// up once and go on from there. The result refers into `at` (it is `at`
// when that is null).
inline const Value& navFrom(const Value& at, std::span<const Step> path, std::size_t from) {
    return at.isNull() ? at : detail::walk(at, path, from);
}

namespace detail {
// What valuesOf() gives for an absent key: a null of this library, reached
// without a call.
inline const Value kAbsent;
}  // namespace detail

// The values of several keys of a map (null for an absent one), found in
// one pass over the entries of a map of up to a few times as many entries
// (and of up to 8, Map's own linear reach, for one key) rather than by a
// lookup each, which calls out for the map, for the search and for each
// key compared, and hashes the key past 8 entries: the service's runs and
// menu entries hold one or two keys, its renderers ten or so. A larger map
// is asked key by key. The walks use it for their steps too.
// Keys of equal length are compared by address (see _key), then byte for
// byte: a key too long for the lasting texts has characters of its own in
// each answer.
template <std::size_t N>
[[gnu::always_inline]] inline std::array<const Value*, N> valuesOf(const Map& map,
                                                                   const std::array<const QString*, N>& keys) {
    constexpr std::ptrdiff_t kScanned = std::max<std::ptrdiff_t>(8, 3 * std::ptrdiff_t(N));
    const std::span<const Map::Entry> entries = map.items();
    std::array<const Value*, N> values;
    if (std::ptrdiff_t(entries.size()) > kScanned) {
        for (std::size_t i = 0; i < N; ++i) {
            values[i] = &map.value(*keys[i]);
        }
        return values;
    }
    values.fill(&detail::kAbsent);
    for (const Map::Entry& entry : entries) {
        const QString& name = entry.first;
        for (std::size_t i = 0; i < N; ++i) {
            const QString& key = *keys[i];
            if (name.size() == key.size() &&
                (name.constData() == key.constData() ||
                 std::memcmp(name.constData(), key.constData(), std::size_t(key.size()) * sizeof(QChar)) == 0)) {
                values[i] = &entry.second;
                break;
            }
        }
    }
    return values;
}

// The entry of a map, null for null: nav(value, {key}) in one lookup.
inline const Value& field(const Value& value, const QString& key) {
    return value.isMap() ? *valuesOf(value.asMap(), std::array{&key})[0] : nav(value, {key});
}

// "&ctoken=" + token + "&continuation=" + token: the suffix that asks the
// service for the page after the one that handed out the token.
QString getContinuationString(const QString& token);
// The continuation string of a token as the answer holds it; null stays null.
Value continuationOf(const Value& token);

// --- Continuations -----------------------------------------------------------
//
// The service names a next page in one of two forms. The older puts
// {"continuations": [{"nextContinuationData": {"continuation": token}}]} beside
// the "contents" of a section list or shelf, and answers the next page under
// "continuationContents". The newer ends the list of entries itself with a
// {"continuationItemRenderer": {"continuationEndpoint": …}} entry that carries
// the token, and answers the next page as
// "onResponseReceivedActions"[…]."appendContinuationItemsAction"."continuationItems":
// the rows, then a continuation item naming the page after.

// The token of a continuation item ({"continuationItemRenderer": …}); null
// for an entry of any other kind. The token sits in the item's endpoint's
// "continuationCommand", itself or among the commands of a
// "commandExecutorCommand".
const Value& continuationItemToken(const Value& entry);

// The token of the page after `holder` (a section list, a shelf or a shelf's
// continuation): its continuations[0].nextContinuationData.continuation, else
// the token of a continuation item ending its "contents". Null when neither.
const Value& nextToken(const Value& holder);

// A next page in the newer form: the entries of every action's
// "continuationItems", in order, without the continuation items, and the
// token of the last continuation item (null when none). `present` is false
// when the answer holds no such action.
struct AppendedItems {
    bool present = false;
    List items;
    Value token;
};
AppendedItems appendedContinuationItems(const Value& answer);

// --- Rules shared by the parsers ---------------------------------------------

// The "text" values of the runs joined with nothing between them; null when
// `runs` is null. Each run must be a map; a run without text adds nothing.
Value joinedRuns(const Value& runs);

// A playlist id with every "RDAMPL" removed (null stays null).
Value withoutRdampl(const Value& playlistId);

namespace detail {
[[noreturn]] void notKindText(const Value& value);
[[noreturn]] void notMap(const Value& entry, const char* list);
}  // namespace detail

// A value that classifies an entry (a page, video or icon type): null or text.
// Throws ProgramError for any other kind.
inline const Value& kindText(const Value& value) {
    if (!value.isNull() && !value.isText()) {
        detail::notKindText(value);
    }
    return value;
}

// A list that holds nothing reads as absent (null): the service sends some
// lists ("buttons", "badges") empty rather than leaving them out, and a
// reader that takes their first entry must not fail on that.
inline const Value& absentWhenEmpty(const Value& list) {
    return list.isList() && list.asList().isEmpty() ? Value::null() : list;
}

// "first, else second": `second` is called only when `first` is null, so a
// wrong-kind value on a path that is not used cannot fail the parse.
template <std::invocable Second>
const Value& orElse(const Value& first, Second second) {
    return first.isNull() ? second() : first;
}
inline const Value& orElse(const Value& first, const Value& second) { return first.isNull() ? second : first; }

// Throws ProgramError unless `entry` is a map; `list` names the list it is
// an entry of, for the message.
inline void requireMap(const Value& entry, const char* list) {
    if (!entry.isMap()) {
        detail::notMap(entry, list);
    }
}

// True when `value` is the text `text`, a literal: its length is known
// rather than counted on every call, so most mismatches cost a comparison of
// lengths.
template <std::size_t N>
bool isText(const Value& value, const char16_t (&text)[N]) {
    return value.isText() && value.toText() == QStringView(text, qsizetype(N - 1));
}

// A type value (see kindText()) read once to be compared with several
// literals, as isText() compares.
class TypeText {
  public:
    explicit TypeText(const Value& value) : text_(value.isText() ? &value.toText() : nullptr) {}

    template <std::size_t N>
    bool is(const char16_t (&text)[N]) const {
        return text_ && *text_ == QStringView(text, qsizetype(N - 1));
    }

  private:
    const QString* text_;
};

// True when the key is absent or holds null.
inline bool isUnset(const Map& map, const QString& key) { return map.value(key).isNull(); }

// Puts every entry of `source` into `target`; a present key keeps its place.
void mergeInto(Map& target, const Map& source);

// The clean-up rules, one value at a time: null or an empty text holds
// nothing; an empty list or map is empty besides.
inline bool holdsNothing(const Value& v) { return v.isNull() || (v.isText() && v.toText().isEmpty()); }
inline bool holdsNothingOrEmpty(const Value& v) {
    return holdsNothing(v) || (v.isList() && v.asList().isEmpty()) || (v.isMap() && v.asMap().isEmpty());
}

// Removes the entries that hold nothing (the item and header clean-up rule:
// false, numbers, "[]" and "{}" stay).
void removeNothing(Map& map);
// Removes the entries that hold nothing or are empty.
void removeEmpty(Map& map);
// Removes the entries that hold null.
void removeNulls(Map& map);

}  // namespace tunora::devuduv

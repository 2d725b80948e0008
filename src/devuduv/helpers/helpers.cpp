/*
 * Finds values inside parsed answers and builds what the parsers need from them: paging tokens and
 * strings, joined texts, trimmed ids and cleaned maps. nav() and the token readers end in walk(),
 * which hands back references, so the answer has to outlive what they return; joinedRuns(),
 * withoutRdampl() and appendedContinuationItems() return values of their own. nextToken() and
 * appendedContinuationItems() leave the newer paging form to continuationItemToken(), and
 * continuationOf() turns a found token into the text a request carries.
 */
#include "devuduv/helpers/helpers.h"

#include "platform/core/lasting_text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <string_view>

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

namespace {

// The path up to and including step `upTo`, as a.b[0].c, for messages.
QString pathText(std::span<const Step> path, std::size_t upTo) {
    QString out;
    std::size_t i = 0;
    for (const Step& step : path) {
        if (step.isKey()) {
            if (!out.isEmpty()) {
                out += u'.';
            }
            out += step.key();
        } else {
            out += u'[' + QString::number(step.index()) + u']';
        }
        // The post-increment compares the position of the step just written. For the steps a, b,
        // 0, c an upTo of 2 ends with a.b[0].
        if (i++ == upTo) {
            break;
        }
    }
    return out;
}

// `i` is the step that failed and `at` the value it was tried on, so the printed path ends with
// the refused step.
[[noreturn]] void cannotStep(const Value& at, std::span<const Step> path, std::size_t i) {
    throw NavError(QStringLiteral("Cannot walk %1: a value of type '%2' cannot take the last step")
                       .arg(pathText(path, i), at.typeName()));
}

// `drop` may be asked twice about one value, first in the search and again in the rebuild, so it
// must give the same answer both times.
template <typename Pred>
void removeWhere(Map& map, Pred drop) {
    // A map with nothing to drop is left untouched and costs one pass without a copy.
    bool any = false;
    for (const Map::Entry& e : map) {
        if (drop(e.second)) {
            any = true;
            break;
        }
    }
    if (!any) {
        return;
    }
    // Rebuilt rather than removed key by key: each removal would drop and
    // rebuild the lookup hash of a larger map.
    Map kept = Map::withCapacity(map.size());
    // Walking in the map's order keeps the remaining entries in the order they had.
    for (const Map::Entry& e : map) {
        if (!drop(e.second)) {
            Value value = e.second;
            kept.appendRead(e.first, std::move(value));
        }
    }
    map = std::move(kept);
}

}  // namespace

namespace detail {

QString lookupKey(std::string_view ascii) {
    std::optional<QString> lasting = lastingText(ascii);
    // Latin-1 turns one byte into one UTF-16 unit, which is exact for ASCII keys.
    return lasting ? std::move(*lasting) : QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
}

}  // namespace detail

const Value& nav(const Value& root, std::span<const Step> path) { return navFrom(root, path, 0); }

namespace detail {

const Value& walk(const Value& at, std::span<const Step> path, std::size_t from) {
    const Value* current = &at;
    for (std::size_t i = from; i < path.size(); ++i) {
        // Null ends the walk before the next step is looked at, so the steps left over are not
        // checked against anything.
        if (current->isNull()) {
            return *current;
        }
        const Step& step = path[i];
        if (step.isKey()) {
            if (!current->isMap()) {
                cannotStep(*current, path, i);
            }
            // An absent key yields the address of a static null, so the pointer stays valid and
            // the next turn of the loop returns it.
            current = valuesOf(current->asMap(), std::array{&step.key()})[0];
        } else {
            if (!current->isList()) {
                cannotStep(*current, path, i);
            }
            const List& list = current->asList();
            // Unlike a missing key, a missing position is an error: a list of two takes 0 and 1,
            // while 2 or -1 throws.
            if (step.index() < 0 || step.index() >= list.size()) {
                throw NavError(
                    QStringLiteral("Cannot walk %1: the list has %2 entries").arg(pathText(path, i)).arg(list.size()));
            }
            current = &list.at(step.index());
        }
    }
    return *current;
}

}  // namespace detail

QString getContinuationString(const QString& token) {
    return QStringLiteral("&ctoken=") + token + QStringLiteral("&continuation=") + token;
}

Value continuationOf(const Value& token) {
    // Null is kept apart from a token's text because callers test the result for null to learn
    // that there is no next page.
    return token.isNull() ? Value() : Value(getContinuationString(token.toText()));
}

const Value& continuationItemToken(const Value& entry) {
    const Value& endpoint = nav(entry, path<"continuationItemRenderer", "continuationEndpoint">());
    // A token directly on the endpoint wins; the command list is searched only without one.
    if (const Value& token = nav(endpoint, path<"continuationCommand", "token">()); !token.isNull()) {
        return token;
    }
    const Value& commands = nav(endpoint, path<"commandExecutorCommand", "commands">());
    if (commands.isNull()) {
        return Value::null();
    }
    // The first command that carries a token decides, and commands of other kinds are passed over.
    for (const Value& command : commands.asList()) {
        if (const Value& token = nav(command, path<"continuationCommand", "token">()); !token.isNull()) {
            return token;
        }
    }
    return Value::null();
}

namespace {

bool isContinuationItem(const Value& entry) {
    return entry.isMap() && entry.asMap().contains("continuationItemRenderer"_key);
}

}  // namespace

const Value& nextToken(const Value& holder) {
    // The older form is tried first. Position 0 is a strict step: a "continuations" list that is
    // present but empty throws NavError.
    if (const Value& token = nav(holder, path<"continuations", 0, "nextContinuationData", "continuation">());
        !token.isNull()) {
        return token;
    }
    const Value& contents = field(holder, "contents"_key);
    if (!contents.isList() || contents.asList().isEmpty()) {
        return Value::null();
    }
    // Only the last entry can name the next page: of three entries the one at 2 is looked at, and
    // an ordinary row there gives null.
    const List& entries = contents.asList();
    return continuationItemToken(entries.at(entries.size() - 1));
}

AppendedItems appendedContinuationItems(const Value& answer) {
    AppendedItems appended;
    const Value& actions = field(answer, "onResponseReceivedActions"_key);
    if (actions.isNull()) {
        return appended;
    }
    for (const Value& action : actions.asList()) {
        const Value& items = nav(action, path<"appendContinuationItemsAction", "continuationItems">());
        if (items.isNull()) {
            continue;
        }
        // Set before the entries are read, so a page with an empty list still differs from an
        // answer that continues nothing.
        appended.present = true;
        for (const Value& entry : items.asList()) {
            if (isContinuationItem(entry)) {
                // A later continuation item replaces the token of an earlier one, even with null.
                appended.token = continuationItemToken(entry);
            } else {
                appended.items.append(entry);
            }
        }
    }
    return appended;
}

Value joinedRuns(const Value& runs) {
    if (runs.isNull()) {
        return {};
    }
    // The texts first, to size the joined text, which is then filled in
    // place; a single text is shared as it is.
    QVarLengthArray<const QString*, 16> texts;
    qsizetype units = 0;
    for (const Value& run : runs.asList()) {
        if (const Value& text = field(run, "text"_key); !text.isNull()) {
            // The pointers refer into `runs`, which the caller keeps alive for the whole call.
            texts.append(&text.toText());
            units += texts.back()->size();
        }
    }
    if (texts.size() <= 1) {
        // Runs without a text give an empty text, not null; null is kept for absent runs.
        return texts.isEmpty() ? QString() : *texts.front();
    }
    // The buffer starts uninitialized, and the copies below fill it exactly: "ab" and "c" make 3
    // units.
    QString joined(units, Qt::Uninitialized);
    QChar* out = joined.data();
    for (const QString* text : texts) {
        out = std::copy_n(text->constData(), text->size(), out);
    }
    return joined;
}

Value withoutRdampl(const Value& playlistId) {
    if (playlistId.isNull()) {
        return {};
    }
    // As QString::remove() removes: every occurrence, left to right, none
    // looked for again in what the removals join.
    constexpr std::u16string_view kMarker = u"RDAMPL";
    const QString& id = playlistId.toText();
    // A view of the id's own characters, valid while `playlistId` lives.
    const std::u16string_view chars(reinterpret_cast<const char16_t*>(id.constData()), std::size_t(id.size()));
    std::size_t at = chars.find(kMarker);
    if (at == std::u16string_view::npos) {
        return playlistId;
    }
    QString kept;
    kept.reserve(id.size() - qsizetype(kMarker.size()));
    std::size_t from = 0;
    // "RDAMPLPL1" is found at 0, the search goes on from 6 and "PL1" is kept. "RDARDAMPLMPL"
    // becomes "RDAMPL", since the joined halves are not searched again.
    for (; at != std::u16string_view::npos; at = chars.find(kMarker, from)) {
        kept.append(QStringView(chars.substr(from, at - from)));
        from = at + kMarker.size();
    }
    kept.append(QStringView(chars.substr(from)));
    return kept;
}

namespace detail {

void notKindText(const Value& value) {
    throw ProgramError(QStringLiteral("A type value of kind '%1' where text was expected").arg(value.typeName()));
}

void notMap(const Value& entry, const char* list) {
    throw ProgramError(
        QStringLiteral("An entry of %1 is of type '%2', not a map").arg(QLatin1String(list), entry.typeName()));
}

}  // namespace detail

void mergeInto(Map& target, const Map& source) {
    for (const Map::Entry& e : source) {
        // For a key in both maps the value of `source` wins.
        target.insert(e.first, e.second);
    }
}

void removeNothing(Map& map) { removeWhere(map, holdsNothing); }

void removeEmpty(Map& map) { removeWhere(map, holdsNothingOrEmpty); }

void removeNulls(Map& map) {
    // Looks at the map's direct entries; a null inside a nested map stays.
    removeWhere(map, [](const Value& v) { return v.isNull(); });
}

}  // namespace tunora::devuduv

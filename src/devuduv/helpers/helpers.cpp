#include "devuduv/helpers/helpers.h"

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
        if (i++ == upTo) {
            break;
        }
    }
    return out;
}

[[noreturn]] void cannotStep(const Value& at, std::span<const Step> path, std::size_t i) {
    throw NavError(QStringLiteral("Cannot walk %1: a value of type '%2' cannot take the last step")
                       .arg(pathText(path, i), at.typeName()));
}

template <typename Pred>
void removeWhere(Map& map, Pred drop) {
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
    Map kept;
    kept.reserve(map.size());
    for (const Map::Entry& e : map) {
        if (!drop(e.second)) {
            kept.insert(e.first, e.second);
        }
    }
    map = std::move(kept);
}

bool isEmptyText(const Value& v) { return v.isText() && v.toText().isEmpty(); }

}  // namespace

const Value& nav(const Value& root, std::span<const Step> path) {
    const Value* current = &root;
    std::size_t i = 0;
    for (const Step& step : path) {
        if (current->isNull()) {
            return Value::null();
        }
        if (step.isKey()) {
            if (!current->isMap()) {
                cannotStep(*current, path, i);
            }
            current = &(*current)[step.key()];
        } else {
            if (!current->isList()) {
                cannotStep(*current, path, i);
            }
            const List& list = current->toList();
            if (step.index() < 0 || step.index() >= list.size()) {
                throw NavError(QStringLiteral("Cannot walk %1: the list has %2 entries")
                                   .arg(pathText(path, i))
                                   .arg(list.size()));
            }
            current = &list.at(step.index());
        }
        ++i;
    }
    return *current;
}

QString getContinuationString(const QString& token) {
    return QStringLiteral("&ctoken=") + token + QStringLiteral("&continuation=") + token;
}

Value continuationOf(const Value& token) {
    return token.isNull() ? Value() : Value(getContinuationString(token.toText()));
}

const Value& continuationItemToken(const Value& entry) {
    const Value& endpoint = nav(entry, {u"continuationItemRenderer"_s, u"continuationEndpoint"_s});
    if (const Value& token = nav(endpoint, {u"continuationCommand"_s, u"token"_s}); !token.isNull()) {
        return token;
    }
    const Value& commands = nav(endpoint, {u"commandExecutorCommand"_s, u"commands"_s});
    if (commands.isNull()) {
        return Value::null();
    }
    for (const Value& command : commands.toList()) {
        if (const Value& token = nav(command, {u"continuationCommand"_s, u"token"_s}); !token.isNull()) {
            return token;
        }
    }
    return Value::null();
}

namespace {

bool isContinuationItem(const Value& entry) {
    return entry.isMap() && entry.toMap().contains(u"continuationItemRenderer"_s);
}

}  // namespace

const Value& nextToken(const Value& holder) {
    if (const Value& token = nav(holder, {u"continuations"_s, 0, u"nextContinuationData"_s, u"continuation"_s});
        !token.isNull()) {
        return token;
    }
    const Value& contents = nav(holder, {u"contents"_s});
    if (!contents.isList() || contents.toList().isEmpty()) {
        return Value::null();
    }
    const List& entries = contents.toList();
    return continuationItemToken(entries.at(entries.size() - 1));
}

AppendedItems appendedContinuationItems(const Value& answer) {
    AppendedItems appended;
    const Value& actions = nav(answer, {u"onResponseReceivedActions"_s});
    if (actions.isNull()) {
        return appended;
    }
    for (const Value& action : actions.toList()) {
        const Value& items = nav(action, {u"appendContinuationItemsAction"_s, u"continuationItems"_s});
        if (items.isNull()) {
            continue;
        }
        appended.present = true;
        for (const Value& entry : items.toList()) {
            if (isContinuationItem(entry)) {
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
    QString joined;
    for (const Value& run : runs.toList()) {
        const Value& text = nav(run, {QStringLiteral("text")});
        if (!text.isNull()) {
            joined += text.toText();
        }
    }
    return joined;
}

Value withoutRdampl(const Value& playlistId) {
    if (playlistId.isNull()) {
        return {};
    }
    const QString& id = playlistId.toText();
    if (!id.contains(u"RDAMPL")) {
        return playlistId;
    }
    return QString(id).remove(QStringLiteral("RDAMPL"));
}

const Value& kindText(const Value& value) {
    if (!value.isNull() && !value.isText()) {
        throw ProgramError(QStringLiteral("A type value of kind '%1' where text was expected").arg(value.typeName()));
    }
    return value;
}

void requireMap(const Value& entry, const char* list) {
    if (!entry.isMap()) {
        throw ProgramError(
            QStringLiteral("An entry of %1 is of type '%2', not a map").arg(QLatin1String(list), entry.typeName()));
    }
}

void mergeInto(Map& target, const Map& source) {
    for (const Map::Entry& e : source) {
        target.insert(e.first, e.second);
    }
}

void removeNothing(Map& map) {
    removeWhere(map, [](const Value& v) { return v.isNull() || isEmptyText(v); });
}

void removeEmpty(Map& map) {
    removeWhere(map, [](const Value& v) {
        return v.isNull() || isEmptyText(v) || (v.isList() && v.toList().isEmpty()) ||
               (v.isMap() && v.toMap().isEmpty());
    });
}

void removeNulls(Map& map) {
    removeWhere(map, [](const Value& v) { return v.isNull(); });
}

}  // namespace tunora::devuduv

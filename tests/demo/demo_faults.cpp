/*
 * Turns the names of fault switches into faults and keeps track of which service serves which. A
 * name is cut at its first dash into service and kind, parseKind reads the kind, and the result is
 * stored for each service concerned together with the full name. That stored name is what clear
 * matches and describe prints, while of gives out the fault alone. Hostile text belongs to no
 * service and is a flag beside the map.
 */
#include "demo_faults.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::demo {

std::optional<Fault> parseKind(const QString& kind) {
    if (kind == u"403"_s) {
        return Fault{FaultKind::Refused};
    }
    if (kind == u"500"_s) {
        return Fault{FaultKind::ServerError};
    }
    if (kind == u"stall"_s) {
        return Fault{FaultKind::Stall};
    }
    if (kind == u"empty"_s) {
        return Fault{FaultKind::Empty};
    }
    if (kind == u"garbled"_s) {
        return Fault{FaultKind::Garbled};
    }
    // "slow=3" leaves "3" after the five characters of the prefix. Text that is no number, or a
    // number outside 1 to 600, falls through to nullopt.
    if (kind.startsWith(u"slow="_s)) {
        bool ok = false;
        const int seconds = kind.sliced(5).toInt(&ok);
        if (ok && seconds >= 1 && seconds <= 600) {
            return Fault{FaultKind::Slow, std::chrono::seconds(seconds)};
        }
    }
    return std::nullopt;
}

bool Faults::set(const QString& name) {
    if (name == u"hostile"_s) {
        hostile_ = true;
        return true;
    }
    const qsizetype dash = name.indexOf(u'-');
    // "music-500" has its dash at 5. No dash gives -1 and an empty service gives 0, and both are
    // refused.
    if (dash <= 0) {
        return false;
    }
    const QString service = name.first(dash);
    const std::optional<Fault> fault = parseKind(name.sliced(dash + 1));
    if (!fault || (service != u"all"_s && !kServices.contains(service))) {
        return false;
    }
    for (const QString& each : service == u"all"_s ? kServices : QStringList{service}) {
        byService_[each] = {name, *fault};
    }
    return true;
}

bool Faults::clear(const QString& name) {
    if (name == u"all"_s) {
        clearAll();
        return true;
    }
    if (name == u"hostile"_s) {
        const bool was = hostile_;
        hostile_ = false;
        return was;
    }
    bool found = false;
    // A switch for "all" sits in several entries, so the search goes on after a match; erase hands
    // back the entry that follows.
    for (auto it = byService_.begin(); it != byService_.end();) {
        if (it->second.first == name) {
            it = byService_.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

void Faults::clearAll() {
    byService_.clear();
    hostile_ = false;
}

QStringList Faults::apply(const QStringList& clears, const QStringList& sets) {
    QStringList problems;
    for (const QString& name : clears) {
        if (!clear(name)) {
            problems << u"not set: "_s + name;
        }
    }
    for (const QString& name : sets) {
        if (!set(name)) {
            problems << u"no such switch: "_s + name;
        }
    }
    return problems;
}

std::optional<Fault> Faults::of(const QString& service) const {
    const auto found = byService_.find(service);
    if (found == byService_.end()) {
        return std::nullopt;
    }
    return found->second.second;
}

QString Faults::describe() const {
    QStringList names;
    for (const auto& [service, named] : byService_) {
        // "all-stall" is stored under eight services but printed once.
        if (!names.contains(named.first)) {
            names << named.first;
        }
    }
    if (hostile_) {
        names << u"hostile"_s;
    }
    return names.isEmpty() ? u"none"_s : names.join(u' ');
}

const QStringList& Faults::cycle() {
    static const QStringList names = {u"media-403"_s,   u"media-stall"_s,  u"music-500"_s,
                                      u"music-stall"_s, u"music-slow=3"_s, u"lyrics-empty"_s,
                                      u"charts-500"_s,  u"all-garbled"_s,  u"hostile"_s};
    return names;
}

}  // namespace tunora::demo

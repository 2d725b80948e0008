/*
 * Holds a box name and keys, and turns them into values through the resolver on first use.
 * length() and at() go through values(), so either can trigger that lookup and its errors, while
 * equals() compares names and keys without it.
 */
#include "larder/object/larder_list.h"

#include "larder/larder_error.h"

namespace tunora::larder {

LarderList::LarderList(QString boxName, std::vector<Key> keys, std::shared_ptr<const LarderListResolver> resolver)
    : boxName_(std::move(boxName)), keys_(std::move(keys)), resolver_(std::move(resolver)) {}

const std::vector<Value>& LarderList::values() const {
    if (!resolved_) {
        if (!resolver_) {
            throw LarderError(QStringLiteral("To use this list, you have to open the box \"%1\" first.").arg(boxName_));
        }
        // Stored only when resolve() returns: a failed lookup is tried again at the next use, but
        // a successful one is never refreshed, even if the box changes later.
        resolved_ = resolver_->resolve(boxName_, keys_);
    }
    return *resolved_;
}

const Value& LarderList::at(qsizetype index) const {
    const auto& v = values();
    if (index < 0 || index >= qsizetype(v.size())) {
        throw ProgramError(QStringLiteral("RangeError (index): Invalid value: Not in inclusive range 0..%1: %2")
                               .arg(qsizetype(v.size()) - 1)
                               .arg(index));
    }
    return v[std::size_t(index)];
}

bool LarderList::equals(const ValueObject& other) const {
    const auto* o = dynamic_cast<const LarderList*>(&other);
    return o && o->boxName_ == boxName_ && o->keys_ == keys_;
}

const LarderList* asLarderList(const Value& value) {
    if (!value.isObject()) {
        return nullptr;
    }
    return dynamic_cast<const LarderList*>(value.toObject().get());
}

}  // namespace tunora::larder

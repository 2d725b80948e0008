#pragma once

// LarderList: the stored object list (value type 12). It names objects of
// another box by that box's name and their keys, and stands for the values
// stored under those keys. It is the Value extension kind
// (Value::object(std::make_shared<LarderList>(...))).
//
// Resolution against a real box comes with the box registry: the registry
// hands each list it reads a LarderListResolver, which looks the keys up when
// the list is first used; the resolved values serve every later read. Without
// a resolver, using the values fails as for a box that is not open.

#include "larder/box/key.h"
#include "platform/value/value.h"

#include <memory>
#include <optional>
#include <vector>

namespace tunora::larder {

class LarderListResolver {
public:
    virtual ~LarderListResolver() = default;
    // The values stored under the keys in the named box, keys the box lacks
    // left out. Fails with LarderError "To use this list, you have to open the
    // box \"NAME\" first." when the box is not open.
    virtual std::vector<Value> resolve(const QString& boxName, const std::vector<Key>& keys) const = 0;
};

class LarderList final : public ValueObject {
public:
    LarderList(QString boxName, std::vector<Key> keys, std::shared_ptr<const LarderListResolver> resolver = nullptr);

    const QString& boxName() const { return boxName_; }
    // The stored keys (what the list names, resolved or not).
    const std::vector<Key>& keys() const { return keys_; }

    bool isResolved() const { return resolved_.has_value(); }
    // The resolved values; resolves on first use (LarderError when it cannot).
    const std::vector<Value>& values() const;
    qsizetype length() const { return qsizetype(values().size()); }
    const Value& at(qsizetype index) const;

    QString typeName() const override { return QStringLiteral("LarderList"); }
    // Same box name and same keys.
    bool equals(const ValueObject& other) const override;

private:
    QString boxName_;
    std::vector<Key> keys_;
    std::shared_ptr<const LarderListResolver> resolver_;
    mutable std::optional<std::vector<Value>> resolved_;
};

// The list inside a value of the object kind, or nullptr.
const LarderList* asLarderList(const Value& value);

}  // namespace tunora::larder

#pragma once

#include "larder/binary/frame.h"
#include "larder/box/keystore.h"
#include "larder/box/watchable_box.h"
#include "larder/larder_error.h"
#include "larder/registry/type_registry_impl.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tunora::larder::test {

// "0D 00 FF" <-> bytes.
QByteArray fromHex(const char* spaced);
std::string toHex(QByteArrayView bytes);

// The encoded value (type byte and body) with the default registry.
QByteArray encodeValue(const Value& value);
QByteArray encodeFrame(const Frame& frame);
Value decodeValue(const QByteArray& bytes);

// A frame around raw content (key and value bytes) with a correct length and CRC.
QByteArray rawFrame(const QByteArray& content);

// The message of the LarderError (or subclass) that fn throws; fails the test otherwise.
QString larderErrorOf(const std::function<void()>& fn);

const TypeRegistryImpl& defaultRegistry();

// A minimal box over a keystore: what the box listenable and the event tests need.
class FakeBox : public WatchableBox {
public:
    FakeBox() : keystore(BoxEventNotifier{}, &defaultRegistry()) {}
    BroadcastStream<BoxEvent> watch() override;
    void put(const Key& key, const Value& value);
    void putAll(const std::vector<std::pair<Key, Value>>& entries);
    void remove(const Key& key);
    void close();

    Keystore keystore;
    bool open = true;
};

}  // namespace tunora::larder::test

/*
 * Turns values and frames into bytes and back through the real writer and reader, and drives a
 * keystore with no file behind it. The codec helpers share one default registry. The encoders copy
 * the writer's bytes out, since a view does not own them and the writer ends with the call. The
 * box's changes go through the keystore in two steps, begin and then commit, and the commit runs
 * only if begin returns true.
 */
#include "test_util.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/binary/binary_writer_impl.h"
#include "larder/crypto/crc32.h"

#include <gtest/gtest.h>

namespace tunora::larder::test {

QByteArray fromHex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

std::string toHex(QByteArrayView bytes) {
    return QByteArray(bytes.data(), bytes.size()).toHex(' ').toUpper().toStdString();
}

const TypeRegistryImpl& defaultRegistry() {
    static const TypeRegistryImpl registry;
    return registry;
}

QByteArray encodeValue(const Value& value) {
    BinaryWriterImpl writer(defaultRegistry());
    writer.write(value);
    const QByteArrayView v = writer.toBytes();
    return QByteArray(v.data(), v.size());
}

QByteArray encodeFrame(const Frame& frame) {
    BinaryWriterImpl writer(defaultRegistry());
    writer.writeFrame(frame);
    const QByteArrayView v = writer.toBytes();
    return QByteArray(v.data(), v.size());
}

Value decodeValue(const QByteArray& bytes) {
    BinaryReaderImpl reader(bytes, defaultRegistry());
    Value v = reader.read();
    // This expectation does not stop the caller: the value is still returned when bytes are left
    // over.
    EXPECT_EQ(reader.availableBytes(), 0) << "bytes left after the value";
    return v;
}

QByteArray rawFrame(const QByteArray& content) {
    QByteArray out;
    // The length counts its own four bytes and the CRC's four: 3 content bytes give 11, stored as
    // 0B 00 00 00.
    const std::uint32_t length = std::uint32_t(content.size() + 8);
    for (int i = 0; i < 4; ++i) {
        out.append(char(length >> (8 * i)));
    }
    out.append(content);
    // The CRC covers the length field too, so it is computed after both parts are in and before
    // its own bytes.
    const std::uint32_t crc = Crc32::compute(out, 0, out.size());
    for (int i = 0; i < 4; ++i) {
        out.append(char(crc >> (8 * i)));
    }
    return out;
}

QString larderErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const LarderError& e) {
        return e.message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a LarderError: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

BroadcastStream<BoxEvent> FakeBox::watch() {
    if (!open) {
        throw LarderError(QStringLiteral("Box has already been closed."));
    }
    return keystore.watch();
}

void FakeBox::put(const Key& key, const Value& value) { putAll({{key, value}}); }

void FakeBox::putAll(const std::vector<std::pair<Key, Value>>& entries) {
    std::vector<FramePtr> frames;
    for (const auto& [k, v] : entries) {
        frames.push_back(Frame::value(k, v));
    }
    if (keystore.beginTransaction(frames)) {
        keystore.commitTransaction();
    }
}

void FakeBox::remove(const Key& key) {
    if (!keystore.containsKey(key)) {
        return;
    }
    if (keystore.beginTransaction({Frame::deletion(key)})) {
        keystore.commitTransaction();
    }
}

void FakeBox::close() {
    // From here on watch() throws.
    open = false;
    keystore.close();
}

}  // namespace tunora::larder::test

/*
 * Builds value, deletion and lazy frames through one private constructor, and compares, hashes and
 * prints them. The form alone tells a deletion from a value frame that holds null, since value_ is
 * null in both. Offset counts in neither equality nor hash, so setting it after an append changes
 * neither.
 */
#include "larder/binary/frame.h"

#include "larder/util/value_util.h"

namespace tunora::larder {

Frame::Frame(Form form, Key key, Value value, std::optional<std::uint32_t> length, std::int64_t offset)
    : key_(std::move(key)), value_(std::move(value)), form_(form), length_(length), offset_(offset) {}

Frame::Frame(Key key, Value value, std::optional<std::uint32_t> length, std::int64_t offset)
    : Frame(Form::Value, std::move(key), std::move(value), length, offset) {}

FramePtr Frame::value(Key key, Value value, std::optional<std::uint32_t> length, std::int64_t offset) {
    return std::make_shared<Frame>(std::move(key), std::move(value), length, offset);
}

FramePtr Frame::deletion(Key key, std::optional<std::uint32_t> length) {
    // Plain new, because std::make_shared could not reach the private constructor that takes a
    // Form.
    return FramePtr(new Frame(Form::Deletion, std::move(key), Value(), length, -1));
}

FramePtr Frame::lazy(Key key, std::optional<std::uint32_t> length, std::int64_t offset) {
    return FramePtr(new Frame(Form::Lazy, std::move(key), Value(), length, offset));
}

FramePtr Frame::toLazy(const FramePtr& frame) {
    // A deletion has no value to drop, and a lazy copy of it would no longer report deleted().
    if (!frame || frame->deleted()) {
        return frame;
    }
    return lazy(frame->key_, frame->length_, frame->offset_);
}

bool operator==(const Frame& a, const Frame& b) {
    // A lazy frame equals a value frame holding null when key and length match.
    return a.key_ == b.key_ && a.value_ == b.value_ && a.length_ == b.length_ && a.deleted() == b.deleted();
}

std::size_t Frame::hash() const noexcept {
    // An unset length hashes as a fixed number, so setLength() can change the hash of a frame
    // already in a hashed container.
    const std::size_t lengthHash = length_ ? std::hash<std::uint32_t>{}(*length_) : 0x5bd1e995;
    return key_.hash() ^ hashValue(value_) ^ lengthHash ^ std::hash<bool>{}(deleted());
}

QString Frame::toString() const {
    const QString length = length_ ? QString::number(*length_) : QStringLiteral("null");
    switch (form_) {
        case Form::Deletion: return QStringLiteral("Frame.deleted(key: %1, length: %2)").arg(key_.toString(), length);
        case Form::Lazy:
            return QStringLiteral("Frame.lazy(key: %1, length: %2, offset: %3)")
                .arg(key_.toString(), length, QString::number(offset_));
        case Form::Value: break;
    }
    return QStringLiteral("Frame(key: %1, value: %2, length: %3, offset: %4)")
        .arg(key_.toString(), valueToString(value_), length, QString::number(offset_));
}

}  // namespace tunora::larder

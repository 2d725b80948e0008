#pragma once

// Frame: one record of a box, in its file and in its key index.
//
// Frames are shared objects (FramePtr): the key index, the pending
// transactions and the storage back end hold the same frame, so the length and
// offset that the back end sets after an append are seen by the index (which
// compaction reads).
//
// Three forms: a value frame (key, value), a deletion frame (key, no value)
// and a lazy frame (key, value not held in memory; never made by this system).
// Key, value and form are fixed at construction; length and offset are set
// later.

#include "larder/box/key.h"
#include "platform/value/value.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tunora::larder {

class Frame;
using FramePtr = std::shared_ptr<Frame>;

class Frame {
public:
    enum class Form : std::uint8_t { Value, Deletion, Lazy };

    // A value frame.
    Frame(Key key, Value value, std::optional<std::uint32_t> length = std::nullopt, std::int64_t offset = -1);

    static FramePtr value(Key key, Value value, std::optional<std::uint32_t> length = std::nullopt,
                          std::int64_t offset = -1);
    static FramePtr deletion(Key key, std::optional<std::uint32_t> length = std::nullopt);
    static FramePtr lazy(Key key, std::optional<std::uint32_t> length = std::nullopt, std::int64_t offset = -1);

    // A deletion frame unchanged; any other frame as a new lazy frame with the
    // same key, length and offset.
    static FramePtr toLazy(const FramePtr& frame);

    const Key& key() const { return key_; }
    // The value; null in a deletion frame and a lazy frame.
    const Value& value() const { return value_; }
    bool deleted() const { return form_ == Form::Deletion; }
    bool lazy() const { return form_ == Form::Lazy; }
    Form form() const { return form_; }

    // The frame's size in bytes in the box file, once encoded or decoded.
    std::optional<std::uint32_t> length() const { return length_; }
    void setLength(std::optional<std::uint32_t> length) { length_ = length; }
    // Position of the frame's first byte in the box file; -1 until written.
    std::int64_t offset() const { return offset_; }
    void setOffset(std::int64_t offset) { offset_ = offset; }

    // Key, value, length and deleted flag (not lazy, not offset).
    friend bool operator==(const Frame& a, const Frame& b);
    std::size_t hash() const noexcept;
    QString toString() const;

private:
    Frame(Form form, Key key, Value value, std::optional<std::uint32_t> length, std::int64_t offset);

    Key key_;
    Value value_;
    Form form_;
    std::optional<std::uint32_t> length_;
    std::int64_t offset_;
};

}  // namespace tunora::larder

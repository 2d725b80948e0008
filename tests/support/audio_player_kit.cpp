/*
 * Builds player options for the null and PCM outputs, runs the event loop until a player reaches a
 * state or has no commands pending, and records its playback events. It also answers byte-range
 * requests from memory: each one is noted first, then delayed, failed or served as the test has
 * set, and a shared counter follows the streams still held.
 */
#include "support/audio_player_kit.h"

#include "support/event_loop.h"

#include "platform/http/byte_range.h"

namespace tunora::test {

AudioPlayer::Options nullOutput(bool untimed) {
    AudioPlayer::Options options;
    options.audioOutput = "null";
    options.untimedOutput = untimed;
    return options;
}

AudioPlayer::Options pcmOutput(const QString& file) {
    AudioPlayer::Options options;
    options.audioOutput = "pcm";
    options.pcmFile = file;
    return options;
}

bool waitForState(const AudioPlayer& player, ProcessingState state,
                  std::chrono::milliseconds timeout) {
    return runUntil([&] { return player.processingState() == state; }, timeout);
}

bool settle(const AudioPlayer& player) {
    return runUntil([&] { return player.pendingCommands() == 0; });
}

QStringList queueAddresses(const AudioPlayer& player) {
    QStringList addresses;
    for (int i = 0; i < int(player.queue().size()); ++i) {
        addresses << player.addressOf(i);
    }
    return addresses;
}

// The listener writes through `this`, so the log must stay at its address while subscribed.
// `subscription_` is declared after `events_` and so is destroyed before it.
PlaybackEventLog::PlaybackEventLog(const AudioPlayer& player)
    : subscription_(player.playbackEventStream().listen(
          [this](const PlaybackEvent& event) { events_.push_back(event); })) {}

QStringList PlaybackEventLog::errors() const {
    QStringList errors;
    for (const auto& event : events_) {
        if (event.error) {
            errors << *event.error;
        }
    }
    return errors;
}

// Skips error events and folds repeats: A, A, error, A, B gives A, B.
std::vector<ProcessingState> PlaybackEventLog::states() const {
    std::vector<ProcessingState> states;
    for (const auto& event : events_) {
        if (!event.error && (states.empty() || states.back() != event.processingState)) {
            states.push_back(event.processingState);
        }
    }
    return states;
}

}  // namespace tunora::test

#include "platform/audio/audio_error.h"

namespace tunora::test {

MemoryRangeSource::MemoryRangeSource(QByteArray bytes, QString contentType)
    : ByteRangeSource(std::nullopt),
      bytes_(std::move(bytes)),
      contentType_(std::move(contentType)) {}

Task<ByteRangeResponse> MemoryRangeSource::request(std::optional<qint64> start,
                                                   std::optional<qint64> end) {
    calls_.push_back({start, end});
    // The call was recorded just above, so a size of 1 means this is the first request.
    if (calls_.size() == 1 && firstDelay.count() > 0) {
        co_await delay(firstDelay);
    }
    if (!failure.isEmpty()) {
        throw AudioError(failure);
    }
    const qint64 size = bytes_.size();
    const qint64 from = start.value_or(0);
    // A start equal to the size is refused too, so an empty source refuses every request.
    if (from >= size) {
        throw RangeNotSatisfiableError(size);
    }
    // `end` is exclusive. With 100 bytes, start 20, no end and `openLength` 10, the answer covers
    // 20 to 29 and still reports a source length of 100.
    qint64 to = end ? std::min(*end, size) : size;
    if (!end && openLength) {
        to = std::min(to, from + *openLength);
    }
    ByteRangeResponse response;
    response.sourceLength = size;
    response.contentLength = to - from;
    response.offset = from;
    response.contentType = contentType_;
    // The counter tells the tests when the bridge drops a stream.
    ++*alive_;
    // The token borrows the counter's address, and its deleter counts down instead of freeing.
    // Copies of the stream share it, so the count falls when the last copy goes; the captured
    // `alive` keeps the counter valid even after the source is destroyed.
    std::shared_ptr<int> token(alive_.get(), [alive = alive_](int*) { --*alive; });
    ByteSource pieces = bytesSource(bytes_.mid(from, to - from), 64 * 1024);
    response.stream = [pieces, token]() { return pieces(); };
    co_return response;
}

}  // namespace tunora::test

#pragma once

// Helpers for tests that play through the real libmpv: player options for a
// fast null output (or real time, for tests that act during playback), and
// waits on the player's state.

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_source.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace tunora::test {

// Null audio output; untimed plays faster than real time.
AudioPlayer::Options nullOutput(bool untimed = true);
// libmpv's PCM file output into `file` (raw signed 16-bit, as libmpv writes).
AudioPlayer::Options pcmOutput(const QString& file);

// Runs the loop until the player is in `state`; false after the time-out.
bool waitForState(const AudioPlayer& player, ProcessingState state,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Runs the loop until every command sent to libmpv has been answered.
bool settle(const AudioPlayer& player);

// The addresses of the player's queue, as it hands them to libmpv.
QStringList queueAddresses(const AudioPlayer& player);

// Every event of the player's event stream while it lives.
class PlaybackEventLog {
  public:
    explicit PlaybackEventLog(const AudioPlayer& player);
    const std::vector<PlaybackEvent>& events() const { return events_; }
    QStringList errors() const;
    std::vector<ProcessingState> states() const;

  private:
    std::vector<PlaybackEvent> events_;
    Subscription subscription_;
};

}  // namespace tunora::test

namespace tunora::test {

// A byte-range source over bytes in memory that records how it is asked.
class MemoryRangeSource final : public ByteRangeSource {
  public:
    struct Call {
        std::optional<qint64> start, end;
        friend bool operator==(const Call&, const Call&) = default;
    };

    explicit MemoryRangeSource(QByteArray bytes, QString contentType = QStringLiteral("audio/wav"));

    Task<ByteRangeResponse> request(std::optional<qint64> start,
                                    std::optional<qint64> end) override;

    // An open end answers at most this many bytes (as a throttled stream does).
    std::optional<qint64> openLength;
    // The first request waits this long before answering.
    std::chrono::milliseconds firstDelay{0};
    // Every request fails with this message when set.
    QString failure;

    const std::vector<Call>& calls() const { return calls_; }
    // Streams handed out and not yet dropped.
    int openStreams() const { return int(*alive_ - 1); }

  private:
    QByteArray bytes_;
    QString contentType_;
    std::vector<Call> calls_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(1);
};

}  // namespace tunora::test

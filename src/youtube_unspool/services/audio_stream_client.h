#pragma once

// AudioStreamClient: the bytes of one audio-only stream as one continuous
// byte stream, for a download. It asks the stream's address for the whole
// remaining range and passes the body on as it is read; when a body ends
// early, breaks, or stalls past the HTTP client's time-out, it asks again from
// the first byte not yet passed on, so the consumer sees every byte once and
// in order.
//
// Bounds, so that no host can keep a stream going for ever:
// - a request that fails outright is retried by retry() (budget 5: a rate
//   limit costs 2, a fatal answer 3, anything else 1; 500 ms apart);
// - a failure of the streaming loop (retry() gave up, a 5xx, 429 or rate-limit
//   answer, a body that ended without a byte, an answer that starts past the
//   first byte wanted) restarts the loop from the current position after
//   500 ms; the sixth such failure in a row ends the stream with it;
// - a 4xx answer (other than 429) is asked again 500 ms later, three times at
//   most; the fourth in a row ends the stream with FatalFailureException.
// The failure counts start again once an answer has passed bytes on.
//
// Ranges travel in the "Range" header for addresses whose query parameter
// "c" is "ANDROID", else in the query parameter "range" (the address with it
// is kept for later requests). An answer is placed by what it says about
// itself: 206 by its Content-Range, 200 to a "Range" header as the whole body
// (its first bytes, up to the position, are read and dropped), 200 to "range"
// by its length. Bytes past the end asked for are never passed on.
//
// Error contract: AudioByteStream::next() throws the failure that ended the
// stream (the YoutubeUnspoolException family, or the HttpError that retry()
// gave up on), and throws it again on every later call. A ProgramError ends
// the stream at once.

#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "youtube_unspool/retry/retry.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"
#include "youtube_unspool/videos/streams/stream_info.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace tunora::unspool {

// Restarts of the streaming loop after failures; the failure met after the
// last one ends the stream.
inline constexpr int kAudioStreamRestarts = 5;
// Requests of the same range again after 4xx answers in a row.
inline constexpr int kAudioStreamFatalReRequests = 3;

// What AudioStreamClient::retry() charges a failure: 2 for a rate limit, 3
// for a fatal answer, 1 for any other expected failure, 0 for a fault of the
// code (never retried).
int audioStreamRetryCost(std::exception_ptr failure);

namespace detail {
// Spends `failure`'s cost of `budget`, or rethrows it when it ends the retries.
void chargeAudioStreamFailure(std::exception_ptr failure, int& budget);

template <typename Operation>
std::invoke_result_t<Operation&> retryAudioStream(UnspoolConfig::Pause pause, Operation operation) {
    int budget = kRetryBudget;
    for (;;) {
        std::exception_ptr failure;
        try {
            co_return co_await operation();
        } catch (...) {
            failure = std::current_exception();
        }
        chargeAudioStreamFailure(failure, budget);
        co_await pause(kRetryPause);
    }
}
}  // namespace detail

// An answer as send() gives it: the request as it was sent (before any
// redirect; validation reads its address) and the streamed response.
struct AudioStreamAnswer {
    HttpRequest request;
    HttpStream stream;

    int status() const noexcept { return stream.head().status; }
};

// The byte chunks of one stream, read one at a time: nothing is requested
// before the first next(), and the socket is read only as fast as next() is
// called, so a slow consumer slows the transfer and at most one chunk (and
// the HTTP client's bounded buffer) is held. Move-only; destroying it cancels.
class AudioByteStream {
  public:
    AudioByteStream(AudioByteStream&&) noexcept = default;
    AudioByteStream& operator=(AudioByteStream&& other) noexcept;
    AudioByteStream(const AudioByteStream&) = delete;
    AudioByteStream& operator=(const AudioByteStream&) = delete;
    ~AudioByteStream();

    // The next chunk (never empty); nullopt once every byte up to the end has
    // been passed on, or after cancel(). Throws the failure that ended the
    // stream. One call at a time; ProgramError otherwise.
    Task<std::optional<QByteArray>> next();

    // Stops the stream: no further request is made, the body being read is
    // closed, and a next() in flight ends with nullopt once what it waits for
    // (a request's head, a pause) returns.
    void cancel() noexcept;

    // The offset of the next byte to pass on.
    std::int64_t position() const noexcept;
    // The exclusive end.
    std::int64_t end() const noexcept;

    // The stream in progress, shared with a read in flight (defined with the client).
    struct State;

  private:
    friend class AudioStreamClient;
    explicit AudioByteStream(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

class AudioStreamClient {
  public:
    // Added by send() to every request without a field of the same name
    // (compared ignoring case), in this order.
    static const HttpHeaders& defaultHeaders();

    // `httpClient` carries every request and is never closed here; its
    // time-out is how long a stalled transfer waits before it is resumed.
    // From `config` only the rate-limit domain and the pause are read.
    explicit AudioStreamClient(std::shared_ptr<HttpClient> httpClient,
                               UnspoolConfig config = UnspoolConfig::fromBuild());

    // Bytes 0 to end - 1 of the stream.
    AudioByteStream getAudioStream(std::shared_ptr<const AudioOnlyStreamInfo> stream,
                                   std::int64_t end) const;
    // Bytes start to end - 1 of the stream; `errorCount` failures are taken
    // as already met. Complete at once when start >= end. ProgramError for a
    // negative start or end, or an error count outside 0 to 5.
    AudioByteStream getStream(std::shared_ptr<const AudioOnlyStreamInfo> stream, std::int64_t end,
                              std::int64_t start, int errorCount = 0) const;

    // `operation` (called once per attempt, returning a Task) under the
    // budget described above. The pause is the configuration's.
    template <typename Operation>
    std::invoke_result_t<Operation&> retry(Operation operation) const {
        return detail::retryAudioStream(pause(), std::move(operation));
    }

    // Adds the default headers and opens the answer.
    Task<AudioStreamAnswer> send(HttpRequest request) const;

    // Throws the failure an answer stands for: the rate-limit page (whatever
    // the status), then 5xx, 429, and other 4xx. Below 400 passes.
    void validateResponse(const AudioStreamAnswer& answer, int statusCode) const;

    // What the client and its streams share: the HTTP client and the configuration.
    struct Shared;

  private:
    const UnspoolConfig::Pause& pause() const noexcept;

    std::shared_ptr<const Shared> shared_;
};

}  // namespace tunora::unspool

#pragma once

// The pieces that the byte-range audio source and the local stream server
// share: the choice of an audio-only stream by quality, the ranged fetch of
// a stream's bytes and the check of the media host's answer.

#include "platform/async/task.h"
#include "platform/core/error.h"
#include "platform/http/http_client.h"
#include "platform/http/http_server.h"
#include "youtube_unspool/videos/streams/stream_manifest.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace tunora::unspool {

// An open end on a throttled stream is fetched this far at most.
inline constexpr qint64 kThrottledRangeBytes = 10379935;

// The audio-only stream of the manifest for a quality text: "high" takes the
// highest bitrate, any other text the lowest. Null when there is none.
std::shared_ptr<const AudioOnlyStreamInfo> chooseAudioStream(const StreamManifest& manifest,
                                                             const QString& quality);

// GET of bytes first..last (inclusive) of a stream's address, with the
// headers "range" and "User-Agent" (the resolving client's), through an HTTP
// client of its own; completes once the answer's head has arrived. Transfer failures throw
// HttpError; the status is the caller's to check (acceptMediaAnswer()).
Task<HttpStream> _downloadStream(QUrl url, qint64 first, qint64 last);

// A media host's answer that is not the asked range. The message is the
// status number.
class MediaHostStatusError : public Error {
  public:
    explicit MediaHostStatusError(int status);
    int status() const noexcept { return status_; }
    // An address that expired: worth resolving the video again.
    bool expired() const noexcept { return status_ == 403 || status_ == 410; }

  private:
    int status_;
};

// Throws MediaHostStatusError unless the answer is 206, or 200 to a fetch
// from byte 0 (a host that ignores ranges sends the whole stream).
void acceptMediaAnswer(const HttpResponseHead& head, qint64 first);

// The body of an accepted answer as pieces, ending after `length` bytes (a
// whole-stream 200 is cut there). Dropping it closes the connection.
ByteSource mediaBody(HttpStream stream, qint64 length);

}  // namespace tunora::unspool

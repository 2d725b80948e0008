#pragma once

// The failure family of stream resolution. Every class keeps the name, base
// and message texts that callers and logs rely on; retry() charges each class
// its own cost (retry/retry.h).
//
//   YoutubeUnspoolException
//   ├── VideoUnplayableException
//   │   ├── VideoUnavailableException
//   │   └── VideoRequiresPurchaseException
//   ├── TransientFailureException        5xx
//   │   └── ResolutionTimedOutException  past the resolution's time limit
//   ├── RequestLimitExceededException    429, or the rate-limit page
//   ├── FatalFailureException            other 4xx
//   └── HttpClientClosedException

#include "platform/core/error.h"
#include "youtube_unspool/videos/video_id.h"

#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace tunora {
struct HttpResponse;
}

namespace tunora::unspool {

class YoutubeUnspoolException : public Error {
  public:
    using InnerList = std::vector<std::shared_ptr<const YoutubeUnspoolException>>;

    explicit YoutubeUnspoolException(QString message, InnerList innerExceptions = {});

    const InnerList& innerExceptions() const noexcept { return innerExceptions_; }

    virtual QString className() const { return QStringLiteral("YoutubeUnspoolException"); }

    // "ClassName: message", followed by the inner failures' texts when there are any.
    QString toString() const override;

  private:
    InnerList innerExceptions_;
};

class VideoUnplayableException : public YoutubeUnspoolException {
  public:
    using YoutubeUnspoolException::YoutubeUnspoolException;
    static VideoUnplayableException unplayable(const VideoId& videoId, const QString& reason);
    QString className() const override { return QStringLiteral("VideoUnplayableException"); }
};

class VideoUnavailableException : public VideoUnplayableException {
  public:
    using VideoUnplayableException::VideoUnplayableException;
    static VideoUnavailableException unavailable(const VideoId& videoId);
    QString className() const override { return QStringLiteral("VideoUnavailableException"); }
};

class VideoRequiresPurchaseException : public VideoUnplayableException {
  public:
    using VideoUnplayableException::VideoUnplayableException;
    explicit VideoRequiresPurchaseException(const VideoId& videoId);
    static VideoRequiresPurchaseException preview(const VideoId& videoId,
                                                  const VideoId& previewVideoId);
    QString className() const override { return QStringLiteral("VideoRequiresPurchaseException"); }
};

class TransientFailureException : public YoutubeUnspoolException {
  public:
    using YoutubeUnspoolException::YoutubeUnspoolException;
    static TransientFailureException httpRequest(const HttpResponse& response);
    QString className() const override { return QStringLiteral("TransientFailureException"); }
};

// A stream resolution ran past its time limit (retry/deadline.h). Transient,
// but never retried: the time is spent.
class ResolutionTimedOutException : public TransientFailureException {
  public:
    explicit ResolutionTimedOutException(std::chrono::milliseconds limit);
    QString className() const override { return QStringLiteral("ResolutionTimedOutException"); }
};

class RequestLimitExceededException : public YoutubeUnspoolException {
  public:
    using YoutubeUnspoolException::YoutubeUnspoolException;
    static RequestLimitExceededException httpRequest(const HttpResponse& response);
    QString className() const override { return QStringLiteral("RequestLimitExceededException"); }
};

class FatalFailureException : public YoutubeUnspoolException {
  public:
    using YoutubeUnspoolException::YoutubeUnspoolException;
    static FatalFailureException httpRequest(const HttpResponse& response);
    QString className() const override { return QStringLiteral("FatalFailureException"); }
};

class HttpClientClosedException : public YoutubeUnspoolException {
  public:
    HttpClientClosedException();
    QString className() const override { return QStringLiteral("HttpClientClosedException"); }
};

}  // namespace tunora::unspool

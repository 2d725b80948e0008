#pragma once

#include "platform/async/task.h"
#include "youtube_unspool/retry/deadline.h"
#include "youtube_unspool/reverse_engineering/youtube_api_client.h"
#include "youtube_unspool/videos/streams/stream_manifest.h"
#include "youtube_unspool/videos/video_id.h"

#include <QString>

#include <vector>

namespace tunora::unspool {

class ManifestController;
class YoutubeHttpClient;

// Resolves a video to its playable streams. Does not own its client and
// controller, which must outlive it. Keeps no state between calls.
class StreamClient {
  public:
    StreamClient(YoutubeHttpClient& httpClient, ManifestController& controller)
        : httpClient_(httpClient), controller_(controller) {}

    // Every context is tried in order, each under retry(), and the streams of
    // all that succeed are merged: a stream of the same class and tag as one
    // already found (and, when it carries audio, the same audio track) is
    // left out.
    //
    // Time: the whole call is bounded by UnspoolConfig::resolutionTimeout
    // (60 s), every context, attempt, nested watch-page retry, request and
    // pause included; each request is sent with UnspoolConfig::requestTimeout
    // (15 s) cut to the time left (youtube_http_client.h, retry/deadline.h).
    // Contexts not begun by the deadline are not tried. Without this bound
    // the nested retries would let one stalled watch page hold a call for
    // 25 request time-outs. One attempt loads the watch page and the player answer,
    // describes the answer's formats, then the streams of its DASH and HLS
    // manifests, and probes the first stream's address with a HEAD request.
    // A manifest that cannot be fetched or read is logged and left out: it
    // cannot add an audio-only stream, and the formats still play.
    //
    // Error contract: when no context yields a stream, the last context's
    // final failure, unchanged (each is logged), which is
    // ResolutionTimedOutException when the deadline ended it; VideoUnavailableException
    // "Video "<id>" has no available streams" for an empty list of contexts,
    // without a request. An attempt fails with VideoUnavailableException
    // "Video "<id>" does not contain any playable streams." when it finds no
    // stream, with YoutubeUnspoolException "Video <id> returned 403 (stream:
    // <tag>)" when the probe is refused (retried, every attempt starting
    // afresh), and with VideoRequiresPurchaseException or
    // VideoUnplayableException for a video that cannot be played (not
    // retried); otherwise with the failures of the watch page, the player
    // request and parseStreamInfo().
    //
    // Probe::none leaves the probe out, for a caller whose first request of
    // the stream it picks tells it the same: the probe asks for the first
    // stream of the answer, often a video stream the caller never fetches.
    enum class Probe { firstStream, none };
    Task<StreamManifest> getManifest(VideoId videoId, std::vector<YoutubeApiClient> contexts,
                                     Probe probe = Probe::firstStream);
    // The same for the text of an id or a video URL; InvalidArgumentError
    // for any other text, before any request.
    Task<StreamManifest> getManifest(QString idOrUrl, std::vector<YoutubeApiClient> contexts,
                                     Probe probe = Probe::firstStream);

  private:
    // One attempt of one context.
    Task<StreamList> getStreamsChecked(VideoId videoId, YoutubeApiClient context, Deadline deadline,
                                       Probe probe);
    // The descriptions of one context: player formats, DASH, then HLS.
    Task<StreamList> getStream(VideoId videoId, YoutubeApiClient context, Deadline deadline);
    enum class ManifestKind { dash, hls };
    // The descriptions of one manifest; none (logged) when it cannot be
    // fetched or read.
    Task<StreamList> getManifestStreams(ManifestKind kind, QString url, VideoId videoId,
                                        Deadline deadline);

    YoutubeHttpClient& httpClient_;
    ManifestController& controller_;
};

}  // namespace tunora::unspool

#pragma once

#include "platform/async/task.h"
#include "youtube_unspool/reverse_engineering/dash_manifest.h"
#include "youtube_unspool/reverse_engineering/hls_manifest.h"
#include "youtube_unspool/reverse_engineering/video_controller.h"

#include <QString>

namespace tunora::unspool {

// The player request plus the two manifest fetches of a player answer. Does
// not own its client, which must outlive it.
//
// Error contract of the fetches: those of YoutubeHttpClient::getString(), and
// FormatError for a DASH manifest that is not well-formed XML.
class ManifestController : public VideoController {
  public:
    using VideoController::VideoController;

    Task<DashManifest> getDashManifest(QString url, Deadline deadline = {});
    Task<HlsManifest> getHlsManifest(QString url, Deadline deadline = {});
};

}  // namespace tunora::unspool

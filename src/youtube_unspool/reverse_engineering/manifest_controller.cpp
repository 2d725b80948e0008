#include "youtube_unspool/reverse_engineering/manifest_controller.h"

#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

namespace tunora::unspool {

Task<DashManifest> ManifestController::getDashManifest(QString url, Deadline deadline) {
    const QString text = co_await httpClient().getString(std::move(url), {}, std::move(deadline));
    co_return DashManifest::parse(text);
}

Task<HlsManifest> ManifestController::getHlsManifest(QString url, Deadline deadline) {
    const QString text = co_await httpClient().getString(std::move(url), {}, std::move(deadline));
    co_return HlsManifest::parse(text);
}

}  // namespace tunora::unspool

#pragma once

#include "platform/async/task.h"
#include "platform/value/value.h"
#include "youtube_unspool/extensions/lazy.h"
#include "youtube_unspool/retry/deadline.h"
#include "youtube_unspool/reverse_engineering/html_document.h"
#include "youtube_unspool/videos/video_id.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace tunora::unspool {

class YoutubeHttpClient;

// One loaded watch page of a video: the document, the cookies the service
// set, and the page configuration ("ytcfg") read from the document.
class WatchPage {
  public:
    // Cookie name to value, in the order first met.
    using Cookies = std::vector<std::pair<QString, QString>>;

    WatchPage(std::shared_ptr<const HtmlDocument> document, Cookies cookies);

    // Loads the page under retry(). Fails with TransientFailureException
    // "Video watch page is broken." for a page without its player element or
    // one the HTML reader cannot read (retried), and VideoUnavailableException
    // for one without its og:url meta element (not retried), besides the
    // client's own failures. Under `deadline`, its requests and pauses end
    // when the deadline passes (retry/deadline.h).
    static Task<WatchPage> get(YoutubeHttpClient& httpClient, VideoId videoId,
                               Deadline deadline = {});

    // The cookies of a Set-Cookie value (several fields joined by ","), then
    // PREF=hl=en, SOCS=CAI and GPS=1, which replace the service's values.
    static Cookies parseCookies(const QString& setCookie);

    const HtmlDocument& document() const noexcept { return *document_; }
    const Cookies& cookies() const noexcept { return cookies_; }
    // "name=value; name=value…" in cookie order.
    QString cookieString() const;
    // The object given to "ytcfg.set({...});" in the page; read on first use.
    // Throws ProgramError when the page has none or it is not an object, and
    // JsonError when it is not JSON.
    const Value& ytCfg() const;
    // The body holds the element with id "player". This, ytCfg() and
    // isVideoAvailable() throw HtmlError when the HTML reader fails.
    bool isOk() const;
    // The page has its meta[property="og:url"] element.
    bool isVideoAvailable() const;

  private:
    static Task<WatchPage> load(YoutubeHttpClient& httpClient, VideoId videoId, Deadline deadline);

    std::shared_ptr<const HtmlDocument> document_;
    Cookies cookies_;
    Lazy<Value> ytCfg_;
};

}  // namespace tunora::unspool

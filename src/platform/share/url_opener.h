#pragma once

// Opening an address in the user's browser: the support page, the source
// repository, a release's download page, a link inside a release note.
//
// Only web addresses open. The addresses come from the build, from a release
// feed or from Markdown text, and one of another kind (a "file:" address, a
// custom scheme handled by some installed program) would open a local file
// or start a program instead of a page. Start-up hands in the desktop's
// opener (platform/desktop/desktop_url_opener.h); tests use FakeUrlOpener.

#include <QList>
#include <QUrl>

namespace tunora {

// An absolute "http" or "https" address with a host.
bool isWebAddress(const QUrl& url);

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;

    // Whether the address went to the browser: false, with nothing done, for
    // an address that is not a web address or one the desktop could not open.
    bool open(const QUrl& url);

  protected:
    // Opens a web address; whether the desktop took it.
    virtual bool openWebAddress(const QUrl& url) = 0;
};

// Records what it opened; `answer` is what the desktop would say.
class FakeUrlOpener : public UrlOpener {
  public:
    bool answer = true;
    QList<QUrl> opened;

  protected:
    bool openWebAddress(const QUrl& url) override;
};

}  // namespace tunora

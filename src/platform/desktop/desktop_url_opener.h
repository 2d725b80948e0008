#pragma once

// The desktop's URL opener: the user's default browser, through Qt's desktop
// services (the portal or xdg-open on Linux). Needs a QGuiApplication.

#include "platform/share/url_opener.h"

namespace tunora {

class DesktopUrlOpener : public UrlOpener {
  protected:
    bool openWebAddress(const QUrl& url) override;
};

}  // namespace tunora

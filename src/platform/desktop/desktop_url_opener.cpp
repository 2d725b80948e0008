/*
 * Passes an address to Qt's desktop services and returns their answer.
 */
#include "platform/desktop/desktop_url_opener.h"

#include <QDesktopServices>

namespace tunora {

bool DesktopUrlOpener::openWebAddress(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace tunora

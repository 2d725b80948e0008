/*
 * Works out where the options popup goes, as distances from the window's top and right edges,
 * keeping it inside when the window has room.
 */
#include "app/windows/options_popup_rules.h"

#include <algorithm>

namespace tunora::app {

PopupPlacement placeOptionsPopup(QSizeF window, QPointF anchorPosition, QSizeF anchorSize) {
    const double width = window.width();
    const double height = window.height();
    const bool anchored = anchorPosition != QPointF(0, 0) && anchorSize != QSizeF(0, 0);

    double top = anchored ? anchorPosition.y() + anchorSize.height() + 8 : 60;
    const double lowestTop = height - 300;
    // In a window 800 high, a button at y 600 and 48 high gives 656, cut to 500. Below a height of
    // 300 the limit is negative, which std::clamp cannot take, so the top is 0.
    top = lowestTop < 0 ? 0 : std::clamp(top, 0.0, lowestTop);

    double right = anchored ? width - anchorPosition.x() - anchorSize.width() : 16;
    const double farthestRight = width - kOptionsPopupWidth - 16;
    // Windows too narrow for a margin of 16 on both sides centre the popup instead.
    right =
        farthestRight < 16 ? std::max(0.0, (width - kOptionsPopupWidth) / 2) : std::clamp(right, 16.0, farthestRight);
    return {top, right};
}

}  // namespace tunora::app

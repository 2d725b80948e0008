/*
 * Turns the popup's placement, measured from the window's right and top edges, into the top-left
 * corner that QML sets.
 */
#include "app/windows/window_rules.h"

#include "app/windows/options_popup_rules.h"

namespace tunora::app {

QPointF WindowRules::optionsPopupPosition(double windowWidth, double windowHeight, QPointF anchorPosition,
                                          QSizeF anchorSize) const {
    const PopupPlacement placement = placeOptionsPopup(QSizeF(windowWidth, windowHeight), anchorPosition, anchorSize);
    // Two widths come off: the gap at the right and the popup itself.
    return {windowWidth - placement.right - kOptionsPopupWidth, placement.top};
}

}  // namespace tunora::app

#pragma once

// Where the anchored options popup goes: under its anchor (the now-playing
// page's more button), its right edge lined up with the anchor's, kept
// inside the program window.

#include <QPointF>
#include <QSizeF>

namespace tunora::app {

inline constexpr double kOptionsPopupWidth = 200;

struct PopupPlacement {
    double top;
    // From the right side of the program window to the popup's right edge.
    double right;

    friend bool operator==(const PopupPlacement&, const PopupPlacement&) = default;
};

// `window` is the program window's size; `anchorPosition` the anchor's
// top-left corner in its coordinates. Anchored unless the position is (0, 0)
// or the size 0 by 0; else at 60 from the top and 16 from the right.
//   top    anchor's bottom + 8, clamped to [0, H - 300]
//   right  W - anchor's right edge, clamped to [16, W - 216]
// A window too small for a range (lower than 300, narrower than 232) keeps
// the popup inside it as far as it fits: the top at 0, the popup centred
// across.
PopupPlacement placeOptionsPopup(QSizeF window, QPointF anchorPosition, QSizeF anchorSize);

}  // namespace tunora::app

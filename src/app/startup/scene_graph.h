#pragma once

// Which scene graph draws the window. Without a graphics device OpenGL is a
// software rasteriser (Mesa's llvmpipe): it maps some 80 MB, compiles its
// shaders with LLVM at the first frame and draws every frame on the
// processor, where Qt's software scene graph draws the same window for a
// fraction of that. The views keep a look of their own where shader effects
// do not run.

#include <QString>

namespace tunora::app {

// True when `devices` (normally "/dev") holds a GPU's device: a DRI node or
// NVIDIA's control device.
bool hasGraphicsDevice(const QString& devices = QStringLiteral("/dev"));

// Before the first window: the software scene graph on a machine without a
// graphics device, unless QT_QUICK_BACKEND or QSG_RHI_BACKEND names one.
void chooseSceneGraph();

}  // namespace tunora::app

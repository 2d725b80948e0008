#pragma once

// The store engine's public API: boxes (box/box.h), the store object and its
// registry of open boxes (larder_impl.h), the box listenable
// (box/box_listenable.h) and the store's error (larder_error.h).
//
//   co_await LarderX::initInAppDirectory(folder);
//   co_await Larder().openBox("SETTINGS");
//   Value language = Larder().box("SETTINGS")->get("LANGUAGE", "en-IN");

#include "larder/box/box.h"
#include "larder/box/box_listenable.h"
#include "larder/larder_error.h"
#include "larder/larder_impl.h"

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The primary screen in twips.
namespace penmark::platform {

// Twips per pixel of the primary screen (whole numbers, see Twips.h).
int TwipsPerPixelX();
int TwipsPerPixelY();

// Size of the primary screen in twips.
float ScreenWidthTwips();
float ScreenHeightTwips();

}  // namespace penmark::platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Twips are 1/1440 inch. Window and control layouts are given in twips and converted to the
// screen's pixels here.
namespace penmark::platform {

// Whole twips per pixel for a logical resolution in dots per inch: 1440 / dpi, rounded to the
// nearest whole number and at least 1 (15 at 96 dpi, 12 at 120, 10 at 144). Keeping it whole
// means a pixel count times twips per pixel is always a whole number of twips, so the tray's
// message numbers survive the trip through twips unchanged at every resolution.
int TwipsPerPixelForDpi(double dpi);

// Pixels for a length or position in twips, rounded to the nearest pixel. Values beyond what a
// window system can place are clamped to +-1,000,000 pixels.
int TwipsToPixels(double twips, int twipsPerPixel);

// Twips for a length or position in pixels.
float PixelsToTwips(int pixels, int twipsPerPixel);

// The number carried by a mouse-move event whose x is given in twips: x and the twips per pixel
// are each brought to the nearest whole number, and the quotient is truncated.
int MouseMessageFromTwips(float xTwips, float twipsPerPixel);

}  // namespace penmark::platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plain/Twips.h"

#include <algorithm>
#include <cmath>

namespace penmark::platform {

namespace {
constexpr double kMaxPixels = 1'000'000.0;

long long NearestWhole(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // Clamped first, because llround has no defined result for a value outside long long.
    return std::llround(std::clamp(value, -1e15, 1e15));
}
}  // namespace

int TwipsPerPixelForDpi(double dpi) {
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(dpi > 0.0) || !std::isfinite(dpi)) {
        return 15;
    }
    // Above 2880 dpi the quotient rounds to 0, which TwipsToPixels would refuse as a divisor;
    // hence the floor of 1.
    return static_cast<int>(std::max(1LL, std::llround(1440.0 / dpi)));
}

int TwipsToPixels(double twips, int twipsPerPixel) {
    if (!std::isfinite(twips) || twipsPerPixel <= 0) {
        return 0;
    }
    const double pixels = std::clamp(twips / twipsPerPixel, -kMaxPixels, kMaxPixels);
    return static_cast<int>(std::lround(pixels));
}

float PixelsToTwips(int pixels, int twipsPerPixel) {
    return static_cast<float>(static_cast<double>(pixels) * twipsPerPixel);
}

int MouseMessageFromTwips(float xTwips, float twipsPerPixel) {
    const long long x = NearestWhole(xTwips);
    const long long t = NearestWhole(twipsPerPixel);
    if (t == 0) {
        return 0;
    }
    // An x of -44 at 15 twips per pixel gives -2, where rounding down would give -3.
    const long long n = x / t;  // truncates toward zero
    return static_cast<int>(std::clamp<long long>(n, -2147483647LL, 2147483647LL));
}

}  // namespace penmark::platform

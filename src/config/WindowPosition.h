// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <optional>

// Where the configuration and About windows go on the screen.
namespace penmark::config {

// The edge (left or top, in twips) that centres a window's outer extent on the screen along one
// axis: (screen - outer) / 2, computed in single precision. The result is not brought onto the
// screen: a window larger than the screen gets a negative edge.
float CentredEdge(float screenTwips, float outerTwips);

// A stored window edge (the decimal text of a number of twips) as a single-precision number.
// nullopt for a text that is not a number; a number beyond the range of a float gives the
// largest float of its sign.
std::optional<float> StoredEdge(QStringView text);

}  // namespace penmark::config

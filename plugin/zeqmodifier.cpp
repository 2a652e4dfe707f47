/*
 * Converts a camera's focal length to a field of view in degrees and back, through fov =
 * 2·atan(Size()/(2·focal)). Each Slope gives the derivative at a point. The float and integer
 * overloads work through the double one.
 */
#include "plugin/zeqmodifier.h"

#include <cmath>
#include <limits>

namespace {
const double kRadiansToDegrees = 57.29577951308232;
const double kDegreesToRadians = 0.017453292519943295;

// A double cut toward zero into an integer type, saturating (a field of view is finite, but a
// focal length of 0 gives 180 and bad data may give NaN).
template <class I>
I Cut(double v) {
    // NaN has no integer value, so 0 is returned before any cast.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (v >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Out of float's range, the result becomes a signed infinity rather than going through a plain
// narrowing cast.
float ToFloat(double v) {
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}
}  // namespace

double ZeqFocalLengthToFOVModifier::Slope(double focal) const {
    const double size = Size();
    // With Size() 36 and focal 18 this gives -4·57.3·36/2592, which is about -3.18 degrees per
    // unit of focal length.
    return -4.0 * kRadiansToDegrees * size / (4.0 * focal * focal + size * size);
}

// Size() 36 and focal 18 give 2·atan(1), which is 90 degrees; focal 0 gives 2·atan(+inf), which is
// 180 degrees.
double ZeqFocalLengthToFOVModifier::Modify(double value) { return 2.0 * std::atan(0.5 * Size() / value) * kRadiansToDegrees; }
float ZeqFocalLengthToFOVModifier::Modify(float value) { return ToFloat(Modify(static_cast<double>(value))); }
int ZeqFocalLengthToFOVModifier::Modify(int value) { return Cut<int>(Modify(static_cast<double>(value))); }
long ZeqFocalLengthToFOVModifier::Modify(long value) { return Cut<long>(Modify(static_cast<double>(value))); }
unsigned int ZeqFocalLengthToFOVModifier::Modify(unsigned int value) {
    return Cut<unsigned int>(Modify(static_cast<double>(value)));
}

double ZeqFOVToFocalLengthModifier::Slope(double degrees) const {
    const double s = std::sin(degrees * kDegreesToRadians * 0.5);
    return -0.25 * Size() * kDegreesToRadians / (s * s);
}

double ZeqFOVToFocalLengthModifier::Modify(double value) {
    // Zero degrees returns 0 instead of dividing by tan(0); 90 degrees with Size() 36 gives 18.
    return value == 0 ? 0 : 0.5 * Size() / std::tan(value * kDegreesToRadians * 0.5);
}
float ZeqFOVToFocalLengthModifier::Modify(float value) { return ToFloat(Modify(static_cast<double>(value))); }

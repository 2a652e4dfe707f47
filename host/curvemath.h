// Tangent slopes and lengths of curve keys (internal per second, seconds).
#pragma once

#include <cstddef>

namespace tulo_detail {

struct CurveData;

double keySlope(const CurveData& c, std::size_t i, bool in);
double keyLength(const CurveData& c, std::size_t i, bool in);

}  // namespace tulo_detail

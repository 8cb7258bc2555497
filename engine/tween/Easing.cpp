/*
 * Computes each curve as a stateless polynomial, trigonometric or piecewise formula; elasticOut
 * alone limits its input range.
 */
#include "engine/tween/Easing.h"

#include <cmath>
#include <numbers>

namespace engine::Easing {

double linear(double t) {
    return t;
}
double quadIn(double t) {
    return t * t;
}
double quadOut(double t) {
    return t * (2 - t);
}
double quadInOut(double t) {
    return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
}
double cubicIn(double t) {
    return t * t * t;
}
double cubicOut(double t) {
    double u = t - 1;
    return u * u * u + 1;
}
double cubicInOut(double t) {
    return t < 0.5 ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
}
double sineInOut(double t) {
    return -(std::cos(std::numbers::pi * t) - 1) / 2;
}
double backOut(double t) {
    // Sets the overshoot: the peak is about 10% past the target.
    const double s = 1.70158;
    double u = t - 1;
    return u * u * ((s + 1) * u + s) + 1;
}
double elasticOut(double t) {
    // The formula gives about 1.0005 at t = 1, so the ends are returned exactly.
    if (t <= 0 || t >= 1)
        return t <= 0 ? 0 : 1;
    const double p = 0.3;
    return std::pow(2, -10 * t) * std::sin((t - p / 4) * (2 * std::numbers::pi) / p) + 1;
}
double bounceOut(double t) {
    // d * d equals n, so the first parabola reaches 1 at t = 1 / d; the later ones are shifted to
    // meet 1 at their joins as well.
    const double n = 7.5625, d = 2.75;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

} // namespace engine::Easing

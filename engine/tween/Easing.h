#pragma once
// Easing curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1).
#include <functional>

namespace engine {

using Ease = std::function<double(double)>;

namespace Easing {
double linear(double t);
double quadIn(double t);
double quadOut(double t); // the default of tweens: fast start, gentle stop
double quadInOut(double t);
double cubicIn(double t);
double cubicOut(double t);
double cubicInOut(double t);
double sineInOut(double t);
double backOut(double t);    // overshoots a little, then settles
double elasticOut(double t); // springs around the target
double bounceOut(double t);  // bounces on the target like a dropped ball
} // namespace Easing

} // namespace engine

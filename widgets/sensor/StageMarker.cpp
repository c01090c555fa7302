#include "widgets/sensor/StageMarker.h"

namespace
{
constexpr int StageCount = 8;

// Marker x under each stage; stage 5 sits one pixel further right than the 91-pixel
// pitch gives.
const int MarkerX[StageCount] = { 27, 118, 209, 300, 391, 483, 573, 664 };
const int MarkerY = 154;

// The furthest x a marker may be dropped at for the count list's index 0..6; the
// eighth stage has no limit.
const int MarkerDropLimit[] = { 69, 160, 251, 342, 433, 524, 612 };

// Inclusive windows of the distance from the current stage's marker position to the
// drop point, and the number of stages each moves; tried in this order.
struct MarkerWindow {
    int stages;
    int from;
    int to;
};
const MarkerWindow MarkerWindows[] = {
    { 1, 78, 129 },
    { -1, -102, -51 },
    { 2, 168, 214 },
    { -2, -192, -144 },
    { 3, 264, 317 },
    { -3, -284, -236 },
    { 4, 361, 389 },
    { -4, -369, -327 },
    { 5, 443, 495 },
    { -5, -465, -411 },
    { 6, 538, 591 },
    { -6, -556, -504 },
    { 7, 623, 669 },
    { -7, -646, -599 },
};
} // namespace

namespace StageMarker
{
QPoint home(int stage)
{
    return QPoint(MarkerX[stage], MarkerY);
}

Drop dropAt(int from, int x, int countIndex)
{
    Drop drop;
    if (x < 15 || x > 706)
        return drop;
    if (countIndex >= 0 && countIndex < int(sizeof MarkerDropLimit / sizeof MarkerDropLimit[0])
        && x > MarkerDropLimit[countIndex]) {
        drop.kind = Drop::PastCount;
        return drop;
    }
    const int distance = x - MarkerX[from];
    int moved = 0;
    for (const MarkerWindow &window : MarkerWindows) {
        if (distance >= window.from && distance <= window.to) {
            moved = window.stages;
            break;
        }
    }
    const int target = from + moved;
    if (moved == 0 || target < 0 || target >= StageCount)
        return drop;
    drop.kind = Drop::Stage;
    drop.stage = target;
    return drop;
}
} // namespace StageMarker

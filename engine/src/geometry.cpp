// Value types: vector length, colour constants and the affine transform.
#include "tt/geometry.h"

#include <algorithm>
#include <cmath>

namespace tt {

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const Color4B Color4B::RED{255, 0, 0, 255};

float Vec2::length() const { return std::sqrt(x * x + y * y); }

// The result applies this transform first and p second, so the order matters. Scaling by 2 and
// then moving by 10 takes x = 1 to 12; moving first and scaling second takes it to 22.
Transform Transform::then(const Transform& p) const {
    Transform r;
    r.a = p.a * a + p.c * b;
    r.b = p.b * a + p.d * b;
    r.c = p.a * c + p.c * d;
    r.d = p.b * c + p.d * d;
    r.tx = p.a * tx + p.c * ty + p.tx;
    r.ty = p.b * tx + p.d * ty + p.ty;
    return r;
}

Transform Transform::inverse() const {
    float det = a * d - b * c;
    Transform r;
    // A degenerate transform (scale 0) has no inverse; map everything far away
    // rather than producing NaNs that would poison hit tests.
    if (det == 0 || !std::isfinite(det)) {
        r.a = r.b = r.c = r.d = 0;
        r.tx = r.ty = -1e30f;
        return r;
    }
    float inv = 1.0f / det;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // The inverse matrix applied to the negated translation. With scale 2 and tx 10, det is 4 and
    // tx becomes -20 / 4 = -5, so 12 maps back to 12 * 0.5 - 5 = 1.
    r.tx = (c * ty - d * tx) * inv;
    r.ty = (b * tx - a * ty) * inv;
    return r;
}

// After a rotation a different corner may be the outermost one, so four corners are compared. The
// result is upright and can be larger than the shape: a unit square turned by 45 degrees gives a
// box about 1.41 wide.
Rect Transform::applyToRect(const Rect& rect) const {
    Vec2 p[4] = {apply({rect.minX(), rect.minY()}), apply({rect.maxX(), rect.minY()}),
                 apply({rect.maxX(), rect.maxY()}), apply({rect.minX(), rect.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace tt

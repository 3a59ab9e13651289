/*
 * Builds a wobble from two scale tracks that run side by side, the first stretching the height and
 * the second the width.
 */
#include "services/add_animation.h"

#include "tt/actions.h"

namespace services {

void AddAnimation::addFluidAnimation(tt::Node* node, bool repeatForever, float pause) {
    if (!node) return;
    float s = node->getScale();
    // The scale is read once, so repeated rounds return to the same size. At scale 1 the peak is
    // 1.2; movement lasts 0.5 s, and a pause of 2 makes a round 2.5 s.
    float b = static_cast<float>(s * 1.2);

    auto stretchUp = tt::ScaleTo::create(0.2f, s, b);
    auto backFromUp = tt::ScaleTo::create(0.3f, s, s);
    auto stretchSideways = tt::ScaleTo::create(0.12f, b, s);
    auto backFromSideways = tt::ScaleTo::create(0.18f, s, s);

    auto firstTrack = tt::Sequence::create(stretchUp, backFromUp);
    auto secondTrack = tt::Sequence::create(tt::DelayTime::create(0.2f), stretchSideways,
                                            backFromSideways, tt::DelayTime::create(pause));
    auto wobble = tt::Spawn::create(firstTrack, secondTrack);
    if (repeatForever) node->runAction(tt::RepeatForever::create(wobble));
    else node->runAction(wobble);
}

}  // namespace services

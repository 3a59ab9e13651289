// Decorative action effects; the fluid wobble is the one the game uses.
#pragma once

#include "tt/node.h"

namespace services {

class AddAnimation : public tt::Layer {
public:
    ~AddAnimation() override = default;
    bool init() override { return tt::Layer::init(); }
    // A squash-and-stretch around the node's current scale, then a rest of
    // `pause` seconds; once or for ever.
    static void addFluidAnimation(tt::Node* node, bool repeatForever, float pause);
};

}  // namespace services

using services::AddAnimation;

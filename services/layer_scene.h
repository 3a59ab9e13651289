// How every screen is made: a new scene holding one new layer of the screen's
// class, added only when the layer's creation step succeeded.
#pragma once

#include "tt/node.h"

namespace services {

template <typename SceneLayer>
tt::Ptr<tt::Scene> sceneWithLayer() {
    auto scene = tt::Scene::create();
    auto layer = tt::make<SceneLayer>();
    if (layer->init()) scene->addChild(layer);
    return scene;
}

}  // namespace services

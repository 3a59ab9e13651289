/*
 * Adds a press animation and a delayed callback to the engine's image item. A press shrinks the
 * button and a release restores it, both measured from savedScale, while activate waits before it
 * passes the tap on through onActivate. Two flags switch the picture change and the animation
 * separately.
 */
#include "services/custom_menu_item_image.h"

#include "tt/actions.h"

namespace services {

namespace {
constexpr float kPressSeconds = 0.12f;
constexpr float kPressedFactor = 0.9f;
// Longer than the 0.12 s scale back, so the release can be seen before the callback changes
// anything.
constexpr float kCallbackDelay = 0.3f;
}  // namespace

tt::Ptr<CustomMenuItemImage> CustomMenuItemImage::create(const std::string& normalImage,
                                                         const std::string& selectedImage,
                                                         const tt::MenuItem::Callback& callback) {
    auto item = tt::make<CustomMenuItemImage>();
    if (!item->initWithNormalImage(normalImage, selectedImage, callback)) return nullptr;
    return item;
}

bool CustomMenuItemImage::initWithNormalImage(const std::string& normalImage,
                                              const std::string& selectedImage,
                                              const tt::MenuItem::Callback& callback) {
    setScale(1.0f);
    label = nullptr;
    autoSelectionEnabled = true;
    pressAnimationEnabled = true;
    return tt::MenuItemImage::initWithNormalImage(normalImage, selectedImage, "", callback);
}

void CustomMenuItemImage::setScale(float scale) {
    tt::MenuItemImage::setScale(scale);
    // Presses work from this size and not from the current one, so quick repeated presses cannot
    // shrink the button step by step: at 1.5 it goes to 1.35 and back to 1.5.
    savedScale = getScale();
}

void CustomMenuItemImage::selected() {
    if (autoSelectionEnabled) tt::MenuItemImage::selected();
    if (pressAnimationEnabled) runAction(tt::ScaleTo::create(kPressSeconds, kPressedFactor * savedScale));
}

void CustomMenuItemImage::unselected() {
    if (autoSelectionEnabled) tt::MenuItemImage::unselected();
    if (pressAnimationEnabled) runAction(tt::ScaleTo::create(kPressSeconds, savedScale));
}

void CustomMenuItemImage::activate() {
    if (!pressAnimationEnabled) {
        onActivate();
        return;
    }
    // The action belongs to the button, so it dies with the scene and the
    // callback is then never called.
    runAction(tt::Sequence::create(tt::DelayTime::create(kCallbackDelay),
                                   tt::CallFunc::create([this] { onActivate(); })));
}

// Calls the base version by name; going through the overridden activate would queue another delay
// instead of reaching the callback.
void CustomMenuItemImage::onActivate() { tt::MenuItemImage::activate(); }

// Goes straight to the base class, so the picture changes even with automatic selection off and no
// press animation starts.
void CustomMenuItemImage::setSelected(bool selected) {
    if (selected) tt::MenuItemImage::selected();
    else tt::MenuItemImage::unselected();
}

void CustomMenuItemImage::addLabel(const std::string& text, const std::string& fontFile,
                                   float fontSize, const tt::Color4B& color) {
    auto made = tt::Label::createWithTTF(text, fontFile, fontSize);
    if (!made) return;
    made->setTextColor(color);
    made->setAnchorPoint(tt::Vec2(0.5f, 0.5f));
    // Centred on the content size of this moment; a later setContentSize does not move the label.
    made->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(made);
    label = made.get();
}

void CustomMenuItemImage::addLabelStroke(const tt::Color4B&) {
    // The engine's labels draw no outline, and no button of the game has a label.
}

}  // namespace services

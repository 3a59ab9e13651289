// The game's image button: shrinks while pressed, calls back 0.3 s after the
// release, and can keep its selected picture as the lasting "off" of a toggle.
#pragma once

#include <string>

#include "tt/widgets.h"

namespace services {

// An image button in which the lasting picture and the reaction to a press are kept apart, so a
// toggle can animate without losing its state.
class CustomMenuItemImage : public tt::MenuItemImage {
public:
    // Returns null when the images cannot be set up.
    static tt::Ptr<CustomMenuItemImage> create(const std::string& normalImage,
                                               const std::string& selectedImage,
                                               const tt::MenuItem::Callback& callback);
    // Binds a member function of the scene.
    template <typename T>
    static tt::Ptr<CustomMenuItemImage> create(const std::string& normalImage,
                                               const std::string& selectedImage, T* target,
                                               void (T::*method)(tt::Ref*)) {
        // The target is held as a bare pointer and must live as long as the button can still call
        // back, which holds when the target is the scene that owns the button.
        return create(normalImage, selectedImage,
                      [target, method](tt::Ref* sender) { (target->*method)(sender); });
    }
    CustomMenuItemImage() = default;
    ~CustomMenuItemImage() override = default;
    const char* className() const override { return "CustomMenuItemImage"; }

    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const tt::MenuItem::Callback& callback);
    using tt::MenuItemImage::setScale;  // keeps the two-factor form visible
    // Also records the scale as the size to which a release returns.
    void setScale(float scale) override;
    void activate() override;
    void selected() override;
    void unselected() override;
    // Runs the callback at once, without the delay of activate.
    void onActivate();
    void setSelected(bool selected);
    void setAutoSelectionEnabled(bool enabled) { autoSelectionEnabled = enabled; }
    void setPressAnimationEnabled(bool enabled) { pressAnimationEnabled = enabled; }
    void addLabel(const std::string& text, const std::string& fontFile, float fontSize,
                  const tt::Color4B& color);
    void addLabelStroke(const tt::Color4B& color);
    float getSavedScale() const { return savedScale; }
    bool isAutoSelectionEnabled() const { return autoSelectionEnabled; }

    // The resting size; a press shrinks to 0.9 of it.
    float savedScale = 1.0f;
    // When false, only setSelected changes the picture.
    bool autoSelectionEnabled = true;
    // When false, activate calls back immediately.
    bool pressAnimationEnabled = true;
    // Not owned: the label is a child node and lives with the button. Null until addLabel
    // succeeds.
    tt::Label* label = nullptr;
};

}  // namespace services

using services::CustomMenuItemImage;

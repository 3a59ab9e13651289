// The settings popup, opened on top of the home menu: effects and music
// toggles, rate-us, Facebook and help links, and a close button.
#pragma once

#include "services/custom_menu_item_image.h"
#include "tt/tt.h"

class SettingSceen : public tt::LayerColor {
public:
    // True while a popup exists; the home menu opens no second one.
    static bool isSettingShow;

    static tt::Ptr<SettingSceen> create();
    SettingSceen();
    ~SettingSceen() override;
    const char* className() const override { return "SettingSceen"; }

    bool init() override;
    void onKeyReleased(tt::KeyCode key) override;

    bool onTouchBegan(tt::Touch& touch);
    void onTouchMoved(tt::Touch& touch);
    void onTouchEnded(tt::Touch& touch);

    void effectCall(tt::Ref* sender);
    void musicCall(tt::Ref* sender);
    void rateusCall(tt::Ref* sender);
    void connectFbCall(tt::Ref* sender);
    void fbLikeCall(tt::Ref* sender);
    void helpCall(tt::Ref* sender);
    void languageCall(tt::Ref* sender);
    void exitCall(tt::Ref* sender);
    void addImageCall(tt::Ref* sender);

    tt::Ptr<tt::Sprite> background;
    tt::Ptr<tt::Sprite> popupBackground;
    tt::Ptr<CustomMenuItemImage> placeholderButton;
    tt::Ptr<CustomMenuItemImage> effectButton;
    tt::Ptr<CustomMenuItemImage> musicButton;
    tt::Ptr<CustomMenuItemImage> rateUsButton;
    tt::Ptr<CustomMenuItemImage> facebookButton;
    tt::Ptr<CustomMenuItemImage> helpButton;
    tt::Ptr<CustomMenuItemImage> closeButton;

private:
    void fitOnScreen(const tt::Size& popup, const tt::Size& close);
};

// The hub: a title band, a settings button and a scrolling column of the 22
// activity icons; a tap opens the icon's activity, a drag only scrolls.
#pragma once

#include "services/custom_menu_item_image.h"
#include "tt/tt.h"

class HomeLayer : public tt::Layer {
public:
    static tt::Ptr<tt::Scene> createScene();
    ~HomeLayer() override = default;
    const char* className() const override { return "HomeLayer"; }

    bool init() override;
    void onKeyReleased(tt::KeyCode key) override;

    void initialiseComponents();
    void alignComponents();
    void addSpriteTouchEvents(tt::Sprite* icon);

    // Opens the activity of home icon `tag` (1..22) in place of the menu.
    void themeIconClicked(int tag);
    void settingCall(tt::Ref* sender);

    tt::Ptr<CustomMenuItemImage> settingButton;
    tt::Ptr<tt::ScrollView> iconList;
    // Set when a touch begins on an icon, cleared once that touch has moved too far.
    bool tapFlag = false;
};

// Reached by Back on the home menu: a floating play button back to the menu,
// two social buttons, the music; Back again ends the app.
// Class names keep the design's spellings ("Sceen" for the welcome, settings
// and learning scenes, "SplashScene" spelled right): scripts, traces and
// dumps name scenes by them.
#pragma once

#include "services/custom_menu_item_image.h"
#include "tt/tt.h"

class WelcomeSceen : public tt::Layer {
public:
    static tt::Ptr<tt::Scene> createScene();
    ~WelcomeSceen() override = default;
    const char* className() const override { return "WelcomeSceen"; }

    bool init() override;
    void onKeyReleased(tt::KeyCode key) override;

    void initComponents();
    void createComponents();

    void playCall(tt::Ref* sender);
    void googleCall(tt::Ref* sender);
    void fbCall(tt::Ref* sender);
    void otherGameIconClicked(tt::Ref* sender);

    tt::Ptr<CustomMenuItemImage> playButton;
    tt::Ptr<CustomMenuItemImage> googleButton;
    tt::Ptr<CustomMenuItemImage> facebookButton;
    // Made with its pulse but never shown: it would only play a click.
    tt::Ptr<CustomMenuItemImage> otherGamesButton;
};

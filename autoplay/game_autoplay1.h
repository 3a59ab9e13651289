// The slide show of one theme: an item every 3 s, spoken as it comes, with
// pause and resume by the picture or the play button. Drawn turned by 270
// degrees, sideways in the portrait design area.
// The "1" is part of the class's name in the design, not a theme number: one
// class serves all twelve themes, each given to createScene.
#pragma once

#include <vector>

#include "catalogue/theme_catalogue.h"
#include "services/custom_menu_item_image.h"
#include "tt/tt.h"

class GameAutoplay1 : public tt::LayerColor {
public:
    static tt::Ptr<tt::Scene> createScene(int themeNumber);
    // Null when the theme number is outside 1..12.
    static tt::Ptr<GameAutoplay1> create(int themeNumber);
    ~GameAutoplay1() override = default;
    const char* className() const override { return "GameAutoplay1"; }

    virtual bool initWithTheme(int themeNumber);
    void onKeyReleased(tt::KeyCode key) override;

    void initComponents();
    void drawComponents();
    void autoPlay(float elapsed);

    void themeClick(tt::Ref* sender);
    void playCall(tt::Ref* sender);
    void backCall(tt::Ref* sender);

    int itemCount() const { return theme_->itemCount(); }

    tt::Ptr<CustomMenuItemImage> pictureButton;
    tt::Ptr<CustomMenuItemImage> backButton;
    tt::Ptr<CustomMenuItemImage> playButton;
    tt::Ptr<tt::LayerColor> colorSwatch;  // colours theme only
    tt::Ptr<tt::Label> colorLabel;        // colours theme only
    int themeNumber = 0;
    bool isPlaying = false;
    int currentIndex = 0;  // the place in the show (1..itemCount()), not the item's number
    // The item at a place of the show: the week from the language's first day.
    int itemAt(int place) const;

private:
    bool isColour() const { return theme_->presentation == catalogue::Presentation::Colour; }
    void showItem(int itemNumber);
    void playItemSound(int itemNumber);
    void togglePause();

    const catalogue::Theme* theme_ = nullptr;
    std::vector<int> order_;
};

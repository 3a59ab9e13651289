// The frame shared by the twelve learning scenes: one item at a time, large,
// with previous and next, a top bar (back, auto play, sound) and, by theme, a
// strip of thumbnails, colour patches or a scrolling picture of facts.
//
// Everything that differs between the themes is data of the catalogue's
// theme record; GameSceen1 to GameSceen12 (learning_scenes.h) only name it.
#pragma once

#include <vector>

#include "catalogue/theme_catalogue.h"
#include "services/custom_menu_item_image.h"
#include "tt/tt.h"

namespace learn {

class LearningScene : public tt::Layer {
public:
    explicit LearningScene(int themeNumber);
    ~LearningScene() override = default;
    const char* className() const override { return "LearningScene"; }

    bool init() override;
    void onKeyReleased(tt::KeyCode key) override;

    void initComponents();
    void drawComponents();

    // Button callbacks; the button passes itself.
    void nextCall(tt::Ref* sender);
    void preCall(tt::Ref* sender);
    void charClick(tt::Ref* sender);
    void themeClick(tt::Ref* sender);
    void soundCall(tt::Ref* sender);
    void autoPlayCall(tt::Ref* sender);
    void backCall(tt::Ref* sender);

    const catalogue::Theme& theme() const { return theme_; }
    int itemCount() const { return theme_.itemCount(); }
    // The items as the strip, previous and next present them (the week from the
    // language's first day; 1..n otherwise).
    const std::vector<int>& order() const { return order_; }

    // The scene's nodes, kept for the callbacks (and looked at by tests).
    // In the strip's order (order()); tag n is item n.
    std::vector<tt::Ptr<CustomMenuItemImage>> thumbnailButtons;
    tt::Ptr<CustomMenuItemImage> backButton;
    tt::Ptr<CustomMenuItemImage> soundButton;
    tt::Ptr<CustomMenuItemImage> nextButton;
    tt::Ptr<CustomMenuItemImage> previousButton;
    tt::Ptr<CustomMenuItemImage> autoPlayButton;
    tt::Ptr<tt::LayerColor> picturePanel;
    tt::Ptr<tt::LayerColor> thumbnailStrip;  // strip and colour themes
    int currentIndex = 1;  // the item shown (its number, not its place in order())
    tt::Ptr<tt::LayerColor> topBar;
    tt::Ptr<CustomMenuItemImage> pictureButton;
    // Colour theme.
    tt::Ptr<tt::Label> colorLabel;
    tt::Ptr<tt::LayerColor> colorSwatch;
    // Info themes.
    tt::Ptr<tt::LayerColor> infoBand;
    tt::Ptr<tt::Sprite> infoPicture;
    tt::Ptr<tt::ScrollView> infoScroll;

private:
    bool isColour() const { return theme_.presentation == catalogue::Presentation::Colour; }
    bool isInfo() const { return theme_.presentation == catalogue::Presentation::Info; }

    void createThumbnails();
    void drawTopBar();
    void drawPicture();
    void drawNavigation();
    void drawThumbnailStrip();
    void drawInfoBand();

    // What a change of item shows and says.
    void showItem(int itemNumber);
    void showInfo(int itemNumber);
    void playItemSound(int itemNumber);
    // Previous and next after a jump straight to `currentIndex`.
    void updateNavigationAfterJump();
    // 1-based place of an item in order().
    int placeOf(int itemNumber) const;

    const catalogue::Theme& theme_;
    std::vector<int> order_;
};

}  // namespace learn

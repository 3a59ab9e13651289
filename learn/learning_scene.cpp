/*
 * Presents the items of one theme one by one, each as a big picture or a colour swatch with its
 * sound, above a strip of thumbnails or a scrolling info band. Set-up has two stages that must
 * keep their order: the first creates most of the nodes, the second sizes, places and parents
 * them. The current item is kept as an item number, not as a place in the presentation order, and
 * the arrow handlers convert between the two. An arrow or thumbnail tap sets the current item,
 * redraws it, updates the arrows and plays its sound.
 */
#include "learn/learning_scene.h"

#include <algorithm>

#include "catalogue/item_colour.h"
#include "catalogue/thumbnail_layout.h"
#include "services/colour_label.h"
#include "services/common.h"
#include "services/effects_button.h"
#include "services/language.h"
#include "services/navigation.h"
#include "services/sound_controller.h"
#include "services/ui_assets.h"

namespace learn {

namespace {

tt::Size winSize() { return tt::Director::getInstance()->getWinSize(); }

// Each channel must be 0 to 255: the cast keeps only the low eight bits, so 256 would turn into 0.
tt::Color4B rgba(const std::array<int, 4>& c) {
    return tt::Color4B(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                       static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3]));
}

constexpr float kPanelWidth = 550;
constexpr float kPanelHeight = 600;
constexpr float kColourSwatchWidth = 500, kColourSwatchHeight = 400;
// The button is 500 high but the swatch only 400, so 100 units of the button's height carry no
// colour.
constexpr float kColourButtonSize = 500;
constexpr float kColourThumbWidth = 75, kColourThumbHeight = 65;
// Ten units smaller each way than the thumbnail it sits on, which leaves a gap between
// neighbouring patches.
constexpr float kColourPatchWidth = 65, kColourPatchHeight = 55;
constexpr int kNavigationZOrder = 5;

}  // namespace

// order_ is computed from theme_, so theme_ must be declared first in the class: members are
// initialised in declaration order, whatever this list says.
LearningScene::LearningScene(int themeNumber)
    : theme_(catalogue::theme(themeNumber)), order_(theme_.presentationOrder(language::firstWeekday())) {}

// When the base layer fails, nothing is built and false is returned.
bool LearningScene::init() {
    if (!tt::Layer::init()) return false;
    initComponents();
    drawComponents();
    setKeyboardEnabled(true);
    Common::showAdBanner();
    return true;
}

void LearningScene::initComponents() {
    const tt::Size win = winSize();
    Common::updateScreenName(theme_.learnScreenName);

    auto background = tt::Sprite::create(ui::kBackground);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(background);

    // Starts with the first item of the presentation order, which need not be item 1. The order
    // must not be empty.
    currentIndex = order_.front();
    // showItem is not called for the opening item. This red, and the label's text and colour set
    // during set-up, stand for it until the first move, so a colour theme's order has to begin
    // with item 1.
    if (isColour()) colorSwatch = tt::LayerColor::create(tt::Color4B::RED);

    autoPlayButton =
        CustomMenuItemImage::create(ui::kAutoPlay, ui::kAutoPlay, this, &LearningScene::autoPlayCall);
    topBar = tt::LayerColor::create(tt::Color4B(205, 106, 25, 250));
    backButton = CustomMenuItemImage::create(ui::kBack, ui::kBack, this, &LearningScene::backCall);
    soundButton =
        CustomMenuItemImage::create(ui::kSoundOn, ui::kSoundOff, this, &LearningScene::soundCall);
    nextButton = CustomMenuItemImage::create(ui::kNext, ui::kNext, this, &LearningScene::nextCall);
    previousButton = CustomMenuItemImage::create(ui::kPrevious, ui::kPrevious, this, &LearningScene::preCall);
    picturePanel = tt::LayerColor::create(tt::Color4B(255, 176, 176, 0));

    if (isColour()) {
        colorLabel = tt::Label::createWithTTF(language::displayed(theme_.nameOf(1), "RED"), catalogue::kFont, 80);
        services::ringColourLabel(*colorLabel, 80);
    }

    nextButton->setDisabledImage(tt::Sprite::create(ui::kNextDisabled));
    previousButton->setDisabledImage(tt::Sprite::create(ui::kPreviousDisabled));
    // The scene opens at place 1, where there is nothing to go back to.
    previousButton->setEnabled(false);

    if (isColour()) {
        // Without an image the button has no size or look of its own; drawPicture gives it a size
        // and puts the swatch on it.
        pictureButton = CustomMenuItemImage::create("", "", this, &LearningScene::themeClick);
    } else {
        const std::string first = theme_.bigPictureOf(order_.front());
        pictureButton = CustomMenuItemImage::create(first, first, this, &LearningScene::themeClick);
    }
    pictureButton->setAutoSelectionEnabled(false);

    createThumbnails();
}

// Fills the list in presentation order, so entry i belongs at the strip's i-th centre.
void LearningScene::createThumbnails() {
    // Info themes show the band in place of the strip, so their list stays empty.
    if (isInfo()) return;
    for (const int n : order_) {
        tt::Ptr<CustomMenuItemImage> thumbnail;
        if (isColour()) {
            thumbnail = CustomMenuItemImage::create("", "", this, &LearningScene::charClick);
            // There is no image to take a size from, and the strip's layout is worked out from the
            // first thumbnail's size.
            thumbnail->setContentSize(tt::Size(kColourThumbWidth, kColourThumbHeight));
            const tt::Color3B c = catalogue::colourOf(n);
            auto patch = tt::LayerColor::create(tt::Color4B(c.r, c.g, c.b, 255), kColourPatchWidth,
                                                kColourPatchHeight);
            patch->setPosition(0, 0);
            thumbnail->addChild(patch);
        } else {
            const std::string file = theme_.thumbnailOf(n);
            thumbnail = CustomMenuItemImage::create(file, file, this, &LearningScene::charClick);
        }
        // The tag is how charClick learns which item was tapped.
        thumbnail->setTag(n);
        thumbnailButtons.push_back(thumbnail);
    }
}

void LearningScene::drawComponents() {
    drawTopBar();
    drawPicture();
    drawNavigation();
    if (isInfo()) {
        drawInfoBand();
    } else {
        drawThumbnailStrip();
    }
    // The first item is already on screen: nothing else is playing to stop.
    SoundController::playSoundEffectByName(theme_.soundOf(order_.front()));
    // A child of the scene and not of the picture panel, so the position drawPicture gave it is
    // measured in the window.
    if (isColour()) addChild(colorLabel);
}

void LearningScene::drawTopBar() {
    const tt::Size win = winSize();
    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);
    topBar->setContentSize(tt::Size(win.width, 0.1f * win.height));
    // The bar covers the top tenth of the window, from 0.9 to 1.0 of its height. Its buttons are
    // placed in the bar's own coordinates.
    topBar->setPosition(0, 0.9f * win.height);
    const tt::Size bar = topBar->getContentSize();
    backButton->setPosition(0.2f * bar.width, 0.5f * bar.height);
    autoPlayButton->setPosition(0.5f * bar.width, 0.5f * bar.height);
    soundButton->setPosition(0.8f * bar.width, 0.5f * bar.height);
    menu->addChild(backButton);
    menu->addChild(autoPlayButton);
    menu->addChild(soundButton);
    services::showEffectsState(*soundButton);
    topBar->addChild(menu);
    addChild(topBar);
}

void LearningScene::drawPicture() {
    const tt::Size win = winSize();
    // The factor 0.535 takes off 321 units, not half the height of 300, so the panel's middle lies
    // 21 units below 0.6 of the window height.
    picturePanel->setContentSize(tt::Size(kPanelWidth, kPanelHeight));
    picturePanel->setPosition(0.5f * win.width - 0.5f * kPanelWidth,
                              0.6f * win.height - 0.535f * kPanelHeight);
    addChild(picturePanel);

    if (isColour()) {
        if (colorLabel) {
            colorLabel->setPosition(0.5f * win.width, 0.81f * win.height);
            colorLabel->setColor(tt::Color3B::RED);
        }
        colorSwatch->setContentSize(tt::Size(kColourSwatchWidth, kColourSwatchHeight));
        pictureButton->setContentSize(tt::Size(kColourButtonSize, kColourButtonSize));
        colorSwatch->setPosition(0, 0);
        // As a child of the button, the swatch moves with it and serves as its visible face.
        pictureButton->addChild(colorSwatch);
    }
    // Measured inside the panel: the button's place is the panel's middle, 275 by 300.
    pictureButton->setPosition(0.5f * kPanelWidth, 0.5f * kPanelHeight);
    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);
    menu->addChild(pictureButton);
    picturePanel->addChild(menu);
}

void LearningScene::drawNavigation() {
    const tt::Size win = winSize();
    // Lower for colours: the swatch's middle is at 200 of the button's 500 units, 50 below the
    // button's own middle.
    const float y = isColour() ? 0.55f : 0.6f;
    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);
    previousButton->setPosition(0.2f * win.width, y * win.height);
    nextButton->setPosition(0.8f * win.width, y * win.height);
    menu->addChild(previousButton, kNavigationZOrder);
    menu->addChild(nextButton, kNavigationZOrder);
    addChild(menu);
}

void LearningScene::drawThumbnailStrip() {
    const tt::Size win = winSize();
    thumbnailStrip = tt::LayerColor::create(rgba(theme_.stripColour));
    thumbnailStrip->setContentSize(tt::Size(win.width, 0.2f * win.height));
    // The strip reaches from 0.08 to 0.28 of the window height, the same place the info band takes
    // in info themes.
    thumbnailStrip->setPosition(0, 0.08f * win.height);
    addChild(thumbnailStrip);

    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);
    // The first thumbnail's size stands for all of them in the layout. An empty list gives a zero
    // size and a count of 0.
    const tt::Size first =
        thumbnailButtons.empty() ? tt::Size() : thumbnailButtons.front()->getContentSize();
    const std::vector<tt::Vec2> centres =
        catalogue::thumbnailCentres(theme_.strip, first, static_cast<int>(thumbnailButtons.size()));
    // Needs one centre for each thumbnail, as both lists are read with the same index.
    for (size_t i = 0; i < thumbnailButtons.size(); ++i) {
        thumbnailButtons[i]->setPosition(centres[i]);
        menu->addChild(thumbnailButtons[i]);
    }
    thumbnailStrip->addChild(menu);
}

void LearningScene::drawInfoBand() {
    const tt::Size win = winSize();
    infoBand = tt::LayerColor::create(
        tt::Color4B(253, 245, 182, static_cast<uint8_t>(theme_.infoBandAlpha)));
    infoBand->setContentSize(tt::Size(win.width, 0.2f * win.height));
    infoBand->setPosition(0, 0.08f * win.height);
    addChild(infoBand);

    infoScroll = tt::ScrollView::create(tt::Size(win.width, infoBand->getContentSize().height),
                                        tt::Layer::create());
    infoScroll->setDirection(tt::ScrollView::Direction::VERTICAL);
    infoPicture = tt::Sprite::create(theme_.infoPictureOf(1));
    infoScroll->setContentSize(tt::Size(win.width, infoPicture->getContentSize().height));
    infoScroll->setPosition(0, 0.08f * win.height);
    const tt::Size content = infoScroll->getContentSize();
    infoPicture->setPosition(0.5f * content.width, 0.5f * content.height);
    infoScroll->getContainer()->addChild(infoPicture);
    // Window height minus content height brings the picture's top to the top of the view. With a
    // window 1000 high the view is 200, so a picture of 500 gets the offset -300.
    infoScroll->setContentOffset(tt::Vec2(0, 0.2f * win.height - content.height), false);
    addChild(infoScroll);
}

// Changes only what is drawn. The caller sets currentIndex, the arrows and the sound.
void LearningScene::showItem(int itemNumber) {
    if (isColour()) {
        const tt::Color3B c = catalogue::colourOf(itemNumber);
        colorSwatch->setColor(c);
        colorLabel->setColor(c);
        colorLabel->setString(language::displayed(theme_.nameOf(itemNumber), theme_.nameOf(itemNumber)));
        return;
    }
    // The selected image stays item 1's; it never shows, automatic selection is off.
    pictureButton->setNormalImage(tt::Sprite::create(theme_.bigPictureOf(itemNumber)));
}

// Does nothing for themes without an info band, so the arrow handlers can call it for any theme.
void LearningScene::showInfo(int itemNumber) {
    if (!isInfo()) return;
    const tt::Size win = winSize();
    infoPicture->setTexture(theme_.infoPictureOf(itemNumber));
    // Read after the texture change, because the pictures may differ in height and the content
    // size, offset and centre all follow from it.
    const float height = infoPicture->getContentSize().height;
    infoScroll->setContentSize(tt::Size(win.width, height));
    infoScroll->setContentOffset(tt::Vec2(0, 0.2f * win.height - height), false);
    // Centred in the new content, so its top edge meets the top of the window and
    // every part of a taller picture can be scrolled to.
    infoPicture->setPosition(0.5f * win.width, 0.5f * height);
}

// Stops earlier effects first, so that quick taps do not pile sounds on top of each other.
void LearningScene::playItemSound(int itemNumber) {
    SoundController::stopAllEffectSound();
    SoundController::playSoundEffectByName(theme_.soundOf(itemNumber));
}

// Counts from 1: in the order 7, 1, 2 item 1 has place 2. An item that is not in the order is
// treated as being at place 1.
int LearningScene::placeOf(int itemNumber) const {
    const auto at = std::find(order_.begin(), order_.end(), itemNumber);
    return at == order_.end() ? 1 : static_cast<int>(at - order_.begin()) + 1;
}

// A thumbnail can jump to any place, so both arrows are set afresh, unlike in the single-step
// handlers. It reads currentIndex, which must already hold the new item.
void LearningScene::updateNavigationAfterJump() {
    const int place = placeOf(currentIndex);
    if (place == 1) {
        previousButton->setEnabled(false);
        nextButton->setEnabled(true);
        return;
    }
    nextButton->setEnabled(place != itemCount());
    previousButton->setEnabled(true);
}

void LearningScene::nextCall(tt::Ref*) {
    int place = placeOf(currentIndex);
    if (place < itemCount()) {
        previousButton->setEnabled(true);
        // Places count from 1 and the vector from 0, so order_[place] is already the item after
        // the current one. From place 2 it reads index 2, the third item, and place then becomes
        // 3.
        currentIndex = order_[place++];
        showItem(currentIndex);
    }
    // Uses the place after the step, so the arrow goes dead on arrival at the last item and not
    // one tap later.
    if (place == itemCount()) nextButton->setEnabled(false);
    playItemSound(currentIndex);
    showInfo(currentIndex);
}

void LearningScene::preCall(tt::Ref*) {
    int place = placeOf(currentIndex);
    if (place > 1) {
        nextButton->setEnabled(true);
        --place;
        // Here the place is lowered first, so the index is place - 1: from place 3 it becomes 2
        // and index 1 is read, the second item.
        currentIndex = order_[place - 1];
        showItem(currentIndex);
    }
    if (place == 1) previousButton->setEnabled(false);
    playItemSound(currentIndex);
    showInfo(currentIndex);
}

// The info band needs no update here, because themes that have one get no thumbnails.
void LearningScene::charClick(tt::Ref* sender) {
    auto* thumbnail = dynamic_cast<tt::Node*>(sender);
    if (!thumbnail) return;
    currentIndex = thumbnail->getTag();
    showItem(currentIndex);
    updateNavigationAfterJump();
    playItemSound(currentIndex);
}

// A tap on the big picture repeats the current item's sound without moving on.
void LearningScene::themeClick(tt::Ref*) { playItemSound(currentIndex); }

void LearningScene::soundCall(tt::Ref*) { services::toggleEffects(*soundButton); }

void LearningScene::autoPlayCall(tt::Ref*) {
    // Only the theme is passed on, not the item on screen.
    navigation::openSlideShow(theme_.number);
}

void LearningScene::backCall(tt::Ref*) {
    navigation::goHome();
    // theme_ is read after goHome returns, so the scene must still exist at that point.
    Common::showInterstitial(theme_.backInterstitialArgument);
}

void LearningScene::onKeyReleased(tt::KeyCode key) {
    if (key == tt::KeyCode::KEY_BACK) {
        // The back key takes the same path as the back button, with no sender, which backCall does
        // not use. The return keeps the sounds from being resumed on the way out.
        backCall(nullptr);
        return;
    }
    // Releasing any other key resumes the effects and the music.
    SoundController::resumeAllEffectSound();
    SoundController::resumeBackgroundMusic();
}

}  // namespace learn

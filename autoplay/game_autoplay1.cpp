/*
 * Runs a timed show of one theme's items in one of two forms: a picture that is swapped, or a
 * coloured swatch with its name. Set-up picks the theme and the order of items, builds the buttons
 * with the first item already showing, then lays them out and starts the timer. From then on each
 * tick of autoPlay moves currentIndex one place, and itemAt turns that place into an item number.
 * Taps only flip isPlaying, which the timer reads, so the schedule itself keeps running during a
 * pause.
 */
#include "autoplay/game_autoplay1.h"

#include "catalogue/item_colour.h"
#include "services/colour_label.h"
#include "services/common.h"
#include "services/language.h"
#include "services/navigation.h"
#include "services/sound_controller.h"
#include "services/ui_assets.h"

namespace {

constexpr float kShowInterval = 3.0f;
constexpr float kFadeDuration = 0.5f;
constexpr float kTurned = 270;
constexpr float kPictureScale = 1.2f;
constexpr float kColourButtonSize = 500;
// The swatch is turned by 90 degrees inside a button turned by 270, together a full turn, so on
// the layer it stands 300 wide and 500 high before the button's scale of 1.2.
constexpr float kColourSwatchWidth = 300, kColourSwatchHeight = 500;
constexpr int kColourLabelZOrder = 1;

tt::Size winSize() { return tt::Director::getInstance()->getWinSize(); }

}  // namespace

// A theme number outside 1..12 gives a scene without a layer, not a null scene.
tt::Ptr<tt::Scene> GameAutoplay1::createScene(int themeNumber) {
    auto scene = tt::Scene::create();
    // The show is drawn sideways: a wide screen presents it upright.
    scene->setLaidOutSideways(true);
    if (auto layer = create(themeNumber)) scene->addChild(layer);
    return scene;
}

tt::Ptr<GameAutoplay1> GameAutoplay1::create(int themeNumber) {
    auto layer = tt::make<GameAutoplay1>();
    if (!layer->initWithTheme(themeNumber)) return nullptr;
    return layer;
}

bool GameAutoplay1::initWithTheme(int number) {
    if (!initWithColor(tt::Color4B(255, 176, 176, 0))) return false;
    // A layer without a theme would have no picture to show.
    if (number < 1 || number > 12) return false;
    // Needed for onKeyReleased, which handles the Back key.
    setKeyboardEnabled(true);
    themeNumber = number;
    theme_ = &catalogue::theme(number);
    // Must be set before initComponents, which already asks itemAt for the first item.
    order_ = theme_->presentationOrder(language::firstWeekday());
    initComponents();
    drawComponents();
    return true;
}

void GameAutoplay1::initComponents() {
    tt::log("init call");
    Common::hideAdBanner();
    // Place 1 is shown and spoken during set-up, so the first tick, 3 s later, goes on to place 2.
    currentIndex = 1;
    isPlaying = true;
    playButton = CustomMenuItemImage::create(ui::kAutoplayPlay, ui::kAutoplayPlay, this,
                                             &GameAutoplay1::playCall);
    backButton = CustomMenuItemImage::create(ui::kBack, ui::kBack, this, &GameAutoplay1::backCall);

    Common::updateScreenName(theme_->autoScreenName);
    // Picture themes return from this branch, leaving colorLabel and colorSwatch null; code that
    // uses them must check isColour() first.
    if (!isColour()) {
        const std::string first = theme_->autoplayPictureOf(itemAt(1));
        pictureButton = CustomMenuItemImage::create(first, first, this, &GameAutoplay1::themeClick);
        playItemSound(itemAt(1));
        return;
    }

    const tt::Size win = winSize();
    pictureButton = CustomMenuItemImage::create("", "", this, &GameAutoplay1::themeClick);
    colorLabel = tt::Label::createWithTTF(language::displayed(theme_->nameOf(1), "Red"), catalogue::kFont, 45,
                                          tt::Size(0, 0), tt::TextHAlignment::LEFT, tt::TextVAlignment::TOP);
    services::ringColourLabel(*colorLabel, 45);
    colorLabel->setColor(tt::Color3B(255, 0, 0));
    colorLabel->setPosition(0.2f * win.width, 0.5f * win.height);
    colorLabel->setRotation(kTurned);
    colorSwatch = tt::LayerColor::create(tt::Color4B(255, 0, 0, 255));
    // The button was made without an image, so its size is set by hand; the swatch's position
    // below is worked out from it.
    pictureButton->setContentSize(tt::Size(kColourButtonSize, kColourButtonSize));
    colorSwatch->setContentSize(tt::Size(kColourSwatchWidth, kColourSwatchHeight));
    colorSwatch->setRotation(90);
    pictureButton->addChild(colorSwatch);
    // Above the full-screen background, which is added later, so the name is seen.
    addChild(colorLabel, kColourLabelZOrder);
    playItemSound(1);
    const tt::Size button = pictureButton->getContentSize();
    // With the 500-unit button this is x = 0.2 * 500 = 100 and y = 0.
    colorSwatch->setPosition(0.2f * button.width, 0 * button.height);
}

void GameAutoplay1::drawComponents() {
    tt::log("draw components call");
    const tt::Size win = winSize();
    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);

    // Added before the menu: both have the same z-order, so the later one is drawn on top.
    auto background = tt::Sprite::create(ui::kBackground);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(background);

    pictureButton->setPosition(0.5f * win.width, 0.5f * win.height);
    pictureButton->setRotation(kTurned);
    pictureButton->setScale(kPictureScale);
    pictureButton->setAutoSelectionEnabled(false);
    menu->addChild(pictureButton);

    playButton->setPosition(0.5f * win.width, 0.5f * win.height);
    playButton->setRotation(kTurned);
    // Starts invisible; togglePause and the end of the show fade it in.
    playButton->setOpacity(0);
    menu->addChild(playButton);

    const tt::Size back = backButton->getContentSize();
    backButton->setPosition(2.0f * back.width, 1.5f * back.height);
    backButton->setRotation(kTurned);
    menu->addChild(backButton);

    addChild(menu);
    schedule(&GameAutoplay1::autoPlay, kShowInterval);
}

void GameAutoplay1::playItemSound(int itemNumber) {
    const std::string sound = theme_->autoplaySoundOf(itemNumber);
    if (themeNumber == 1) tt::log("sound path %s", sound.c_str());
    SoundController::playSoundEffectByName(sound);
}

// Takes an item's number, not its place in the show; callers convert with itemAt first.
void GameAutoplay1::showItem(int itemNumber) {
    if (isColour()) {
        const tt::Color3B c = catalogue::colourOf(itemNumber);
        // Items count from 1 and the vector from 0, hence the -1; at() throws if the theme has
        // fewer names than items.
        colorLabel->setString(
            language::displayed(theme_->nameOf(itemNumber), theme_->autoplayNames.at(itemNumber - 1)));
        colorSwatch->setColor(c);
        colorLabel->setColor(c);
        playItemSound(itemNumber);
        return;
    }
    const std::string picture = theme_->autoplayPictureOf(itemNumber);
    playItemSound(itemNumber);
    pictureButton->setNormalImage(tt::Sprite::create(picture));
}

void GameAutoplay1::autoPlay(float) {
    tt::log("auto play call");
    if (!isPlaying) return;
    // With 7 items, ticks 1 to 6 show places 2 to 7; the seventh tick finds none left and brings
    // up the play button.
    if (currentIndex < itemCount()) {
        ++currentIndex;
        showItem(itemAt(currentIndex));
        return;
    }
    playButton->runAction(tt::FadeIn::create(kFadeDuration));
}

// A place outside order_ is returned unchanged, so an empty order means the items' own sequence.
// With order_ {2, 3, 1}, place 1 gives item 2 and place 3 gives item 1.
int GameAutoplay1::itemAt(int place) const {
    return place >= 1 && place <= static_cast<int>(order_.size()) ? order_[place - 1] : place;
}

// The timer is not restarted on resume, so the next item comes at the next tick, anywhere up to 3
// s later.
void GameAutoplay1::togglePause() {
    if (isPlaying) {
        isPlaying = false;
        playButton->runAction(tt::FadeIn::create(kFadeDuration));
    } else {
        isPlaying = true;
        playButton->runAction(tt::FadeOut::create(kFadeDuration));
    }
}

void GameAutoplay1::themeClick(tt::Ref*) { togglePause(); }

void GameAutoplay1::playCall(tt::Ref*) {
    togglePause();
    // An ended show starts again from the beginning: the next step shows item 1.
    if (currentIndex == itemCount()) currentIndex = 0;
}

void GameAutoplay1::backCall(tt::Ref*) {
    // The advertisement is requested only once the learning scene has replaced the show; if none
    // could be made, the show stays and nothing is requested.
    if (!navigation::openLearningScene(themeNumber)) return;
    Common::showInterstitial(2);
}

void GameAutoplay1::onKeyReleased(tt::KeyCode key) {
    if (key == tt::KeyCode::KEY_BACK) backCall(nullptr);
}

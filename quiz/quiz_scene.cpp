/*
 * Runs the question loop on a scene described by one catalogue entry. init builds the controls,
 * lays them out and deals the first hand; a second later playSound picks the answer among the
 * dealt choices and opens them to taps. itemClick compares the tapped button's tag with targetTag:
 * a right tap pulses and ends in disAppear, which deals again, while a wrong one shakes and
 * repeats the question. isLocked and awaitingPrompt together decide whether a tap counts, and
 * shownItems links positions to item numbers. The timed steps are queued as actions, so the
 * methods return before they have played.
 */
#include "quiz/quiz_scene.h"

#include <cstdlib>

#include "services/common.h"
#include "services/effects_button.h"
#include "services/navigation.h"
#include "services/sound_controller.h"
#include "services/ui_assets.h"

namespace quiz {

namespace {

constexpr float kEntrySeconds = 1.0f;
constexpr float kEntryScale = 1.5f;
// Equal to the entry time, so the voice starts as the choices reach full size.
constexpr float kPromptDelay = 1.0f;
constexpr float kPulseStep = 0.5f;
constexpr float kCelebrationRest = 1.0f;
constexpr float kShakeStep = 0.1f;
constexpr float kShakeDistance = 20.0f;
constexpr float kReplayDelay = 1.0f;
constexpr float kFadeOutSeconds = 0.1f;
constexpr int kChoicesZOrder = 2;
constexpr int kQuizBackgroundZOrder = 0;

const tt::Color4B kTopBarColour(205, 106, 25, 250);
// Alpha 0 leaves this layer unpainted, so the background sprite behind it stays visible.
const tt::Color4B kPlayAreaColour(254, 245, 180, 0);
const tt::Color4B kWhite(255, 255, 255, 255);
const tt::Color4B kNoColour(0, 0, 0, 0);

tt::Size winSize() { return tt::Director::getInstance()->getWinSize(); }

}  // namespace

// quiz_ is a reference, so the catalogue entry has to outlive the scene. A 0 in shownItems means
// nothing has been dealt there yet, since real item numbers start at 1.
QuizScene::QuizScene(int quizNumber) : quiz_(catalogue::quiz(quizNumber)) {
    itemNames = quiz_.names;
    shownItems.assign(quiz_.choiceCount, 0);
}

QuizScene::~QuizScene() = default;

// The buttons are made here and not in the constructor because makeChoice and showItem are
// virtual: during construction the overrides of a derived quiz would not be reached.
bool QuizScene::init() {
    // The letter and colour quizzes are plain layers: a colour layer that draws nothing.
    if (!initWithColor(quiz_.whiteBase ? kWhite : kNoColour)) return false;
    initComponents();
    // Needs the layers and buttons that initComponents has just made, and finishes by dealing the
    // first hand.
    drawComponents();
    setKeyboardEnabled(true);
    return true;
}

void QuizScene::initComponents() {
    const tt::Size win = winSize();
    Common::updateScreenName(quiz_.screenName);

    auto background = tt::Sprite::create(ui::kBackground);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(background);

    topBar = tt::LayerColor::create(kTopBarColour);
    playArea = tt::LayerColor::create(kPlayAreaColour);
    isLocked = false;

    backButton = CustomMenuItemImage::create(ui::kBack, ui::kBack, this, &QuizScene::backCall);
    soundButton =
        CustomMenuItemImage::create(ui::kSoundOn, ui::kSoundOff, this, &QuizScene::soundCall);

    choicesMenu_ = tt::Menu::create();
    choicesMenu_->setPosition(0, 0);
    for (int position = 1; position <= quiz_.choiceCount; ++position) {
        auto choice = makeChoice(position);
        // itemClick recognises a choice by this tag. Setting it here covers buttons from an
        // overriding makeChoice as well; the same button sits at index tag - 1 in choiceButtons.
        choice->setTag(position);
        choicesMenu_->addChild(choice);
        choiceButtons.push_back(choice);
    }
    playArea->addChild(choicesMenu_, kChoicesZOrder);
}

tt::Ptr<CustomMenuItemImage> QuizScene::makeChoice(int position) {
    auto choice = CustomMenuItemImage::create(quiz_.placeholderPicture, quiz_.placeholderPicture,
                                              this, &QuizScene::itemClick);
    const tt::Size own = choice->getContentSize();
    choice->setContentSize(tt::Size(own.width * 1.5f, own.height * 1.5f));
    // Pressing must never flash the placeholder picture.
    choice->setAutoSelectionEnabled(false);
    return choice;
}

void QuizScene::drawComponents() {
    tt::log("draw components");
    const tt::Size win = winSize();

    topBar->setContentSize(tt::Size(win.width, quiz_.topBarHeight * win.height));
    // The bar hangs from the top edge: with a height share of 0.1 and a window 800 high it is 80
    // high and starts at y 720.
    topBar->setPosition(0, (1.0f - quiz_.topBarHeight) * win.height);

    playArea->setContentSize(tt::Size(win.width, win.height));
    playArea->setPosition(0, 0);
    // An empty name means the quiz adds no picture of its own. The first character is read
    // directly, so the pointer itself must not be null.
    if (*quiz_.backgroundPicture) {
        const tt::Size area = playArea->getContentSize();
        auto picture = tt::Sprite::create(quiz_.backgroundPicture);
        picture->setPosition(0.5f * area.width, 0.43f * area.height);
        playArea->addChild(picture, kQuizBackgroundZOrder);
    }
    addChild(playArea);
    addChild(topBar);

    auto buttonsMenu = tt::Menu::create();
    buttonsMenu->setPosition(0, 0);
    const tt::Size bar = topBar->getContentSize();
    backButton->setPosition(0.2f * bar.width, 0.5f * bar.height);
    soundButton->setPosition(0.8f * bar.width, 0.5f * bar.height);
    buttonsMenu->addChild(backButton);
    buttonsMenu->addChild(soundButton);
    // The effects switch is shared and outlives this scene, so a newly made button has to take its
    // picture from the current state.
    services::showEffectsState(*soundButton);
    topBar->addChild(buttonsMenu);

    itemAnimation();
}

// Slots are stored as shares of the window, so a slot at 0.25, 0.5 in a 480 by 800 window lands on
// 120, 400. Positions count from 1 and the slot list from 0, hence the - 1.
tt::Vec2 QuizScene::slotPosition(int position) const {
    const tt::Size win = winSize();
    const catalogue::Slot& slot = quiz_.slots.at(position - 1);
    return tt::Vec2(static_cast<float>(slot.x * win.width), static_cast<float>(slot.y * win.height));
}

void QuizScene::itemAnimation() {
    tt::log("itemAnimation()");
    // The pool is refilled for each deal, so an item may come back in the next question but cannot
    // appear twice in the same hand.
    itemPool.clear();
    for (int value = 0; value < quiz_.itemCount(); ++value) itemPool.push_back(tt::Integer::create(value));
    tt::log("SIze of vector");

    isLocked = false;
    // Taps wait for this question's own prompt: judging them against the previous
    // answer would praise a position the child has not been asked for.
    awaitingPrompt = true;

    for (int position = 1; position <= quiz_.choiceCount; ++position) {
        // Drawing without replacement: if k is 3 in a fresh pool, value 3 goes out as item 4; a
        // second k of 3 then finds value 4, item 5. The quiz must have at least as many items as
        // choices, or the pool runs empty and the modulo divides by zero.
        const long remaining = static_cast<long>(itemPool.size());
        const int k = static_cast<int>(lrand48() % remaining);
        tt::log("rand value %d", k);
        const int value = itemPool[k]->getValue();
        itemPool.erase(itemPool.begin() + k);
        const int itemNumber = value + 1;
        shownItems[position - 1] = itemNumber;

        CustomMenuItemImage* choice = choiceButtons[position - 1].get();
        showItem(position, itemNumber);
        choice->setPosition(slotPosition(position));
        choice->setOpacity(0);
        // The previous question may have left the button enlarged. setScale also resets
        // savedScale, the size from which the press animation works.
        choice->setScale(1.0f);
        choice->runAction(tt::FadeIn::create(kEntrySeconds));
        choice->runAction(tt::RotateBy::create(kEntrySeconds, 360.0f));
        choice->runAction(tt::ScaleTo::create(kEntrySeconds, kEntryScale));
    }

    runAction(tt::Sequence::create(tt::DelayTime::create(kPromptDelay),
                                   tt::CallFunc::create([this] { playSound(); })));
}

void QuizScene::showItem(int position, int itemNumber) {
    const std::string picture = quiz_.pictureOf(itemNumber);
    tt::log("img set1 %s", picture.c_str());
    choiceButtons[position - 1]->setNormalImage(tt::Sprite::create(picture));
}

// Picks the answer from the hand on screen, so the question can always be answered. If shownItems
// starts 4, 9, 2 and k is 1, targetTag becomes 2 and targetItem 9. Both are set before promptFile
// is called because the prompt is looked up from targetItem.
void QuizScene::playSound() {
    tt::log("play sound call");
    const int k = static_cast<int>(lrand48() % quiz_.choiceCount);
    targetTag = k + 1;
    targetItem = shownItems[k];
    awaitingPrompt = false;
    const std::string prompt = promptFile();
    tt::log("play sound Name %s", prompt.c_str());
    SoundController::stopAllEffectSound();
    SoundController::playSoundEffectByName(prompt);
}

std::string QuizScene::promptFile() { return quiz_.promptOf(targetItem); }

std::string QuizScene::replayFile() { return quiz_.replayOf(targetItem); }

void QuizScene::replaySound() {
    const std::string name = replayFile();
    tt::log("replay sound  %s", name.c_str());
    SoundController::stopAllEffectSound();
    SoundController::playSoundEffectByName(name);
}

void QuizScene::tryAgainSound() {
    SoundController::stopAllEffectSound();
    SoundController::playSoundEffectByName(ui::kTryAgain);
}

float QuizScene::celebrationRestScale() const {
    // Picture quizzes stay enlarged; the die-face quizzes settle back to the entry size.
    return quiz_.kind == catalogue::QuizKind::Picture ? quiz_.celebrationScale : kEntryScale;
}

void QuizScene::itemClick(tt::Ref* sender) {
    auto* choice = dynamic_cast<CustomMenuItemImage*>(sender);
    // The button calls back 0.3 s after it is activated, so a tap can arrive when the state has
    // already moved on. Checking here, at the moment of the callback, drops a second quick tap
    // after a right one and a late tap that falls into the next deal.
    if (!choice || isLocked || awaitingPrompt) return;

    if (choice->getTag() == targetTag) {
        const float peak = quiz_.celebrationScale;
        // Five half-second steps and a one-second rest: the next hand is dealt 3.5 s after the
        // right tap is accepted.
        choice->runAction(tt::Sequence::create(
            tt::ScaleTo::create(kPulseStep, peak), tt::ScaleTo::create(kPulseStep, 1.0f),
            tt::ScaleTo::create(kPulseStep, peak), tt::ScaleTo::create(kPulseStep, 1.0f),
            tt::ScaleTo::create(kPulseStep, celebrationRestScale()),
            tt::DelayTime::create(kCelebrationRest),
            tt::CallFunc::create([this] { disAppear(); })));
        // Stays set until itemAnimation clears it, so further taps during the pulse cannot queue a
        // second celebration and with it a second deal.
        isLocked = true;
        const std::string praise = ui::kPraise;
        tt::log("sound path %s", praise.c_str());
        SoundController::stopAllEffectSound();
        SoundController::playSoundEffectByName(praise);
        return;
    }

    // Measured from the slot, not from where an earlier shake has left the
    // choice, so overlapping shakes always come to rest on the slot.
    const tt::Vec2 slot = slotPosition(choice->getTag());
    // The shake and the rescale take 0.5 s, then the try-again sound starts, and the question is
    // repeated one second later. The closing ScaleTo brings the choice back to 1.5 whatever size
    // the press animation has left it at. Nothing is locked meanwhile, so the child can tap
    // another choice at once.
    choice->runAction(tt::Sequence::create(
        tt::MoveTo::create(kShakeStep, tt::Vec2(slot.x + kShakeDistance, slot.y)),
        tt::MoveTo::create(kShakeStep, slot),
        tt::MoveTo::create(kShakeStep, tt::Vec2(slot.x - kShakeDistance, slot.y)),
        tt::MoveTo::create(kShakeStep, slot), tt::ScaleTo::create(kShakeStep, kEntryScale),
        tt::CallFunc::create([this] { tryAgainSound(); }), tt::DelayTime::create(kReplayDelay),
        tt::CallFunc::create([this] { replaySound(); })));
}

void QuizScene::disAppear() {
    for (auto& choice : choiceButtons) choice->runAction(tt::FadeOut::create(kFadeOutSeconds));
    // Deals in the same call, without waiting for the fades; this is also what unlocks the scene
    // after a right answer.
    itemAnimation();
}

void QuizScene::soundCall(tt::Ref*) { services::toggleEffects(*soundButton); }

void QuizScene::backCall(tt::Ref*) {
    navigation::goHome();
    // Only a request: the stored counter in Common decides whether this return home reaches the
    // host.
    Common::showInterstitial(1);
}

void QuizScene::onKeyReleased(tt::KeyCode key) {
    tt::log("pause Layer Back press");
    if (key == tt::KeyCode::KEY_BACK) {
        // The device's back key takes the same way out as the button on the bar, including the
        // interstitial request.
        backCall();
        return;
    }
    SoundController::resumeAllEffectSound();
    SoundController::resumeBackgroundMusic();
}

void QuizScene::dumpFields(tt::JsonWriter& out) const {
    tt::LayerColor::dumpFields(out);
    out.key("isLocked");
    out.value(isLocked);
    out.key("awaitingPrompt");
    out.value(awaitingPrompt);
    out.key("targetTag");
    out.value(targetTag);
    out.key("targetItem");
    out.value(targetItem);
    // Which choice holds which item, by position: scripts find the answer by name.
    out.key("shownItems");
    out.beginArray();
    for (int item : shownItems) out.value(item);
    out.endArray();
    out.key("shownNames");
    out.beginArray();
    // Item numbers start at 1 and names at index 0. A position still at 0 gives an empty name,
    // which keeps this list as long as shownItems so the two can be read side by side.
    for (int item : shownItems) out.value(item >= 1 ? itemNames.at(item - 1) : std::string());
    out.endArray();
}

}  // namespace quiz

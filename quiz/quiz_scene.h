// The question cycle every quiz shares: deal a hand of choices, speak a prompt
// that names one, praise a right tap with a pulse and answer a wrong one with a
// shake and the prompt again, question after question.
//
// What differs between the ten quizzes is data (catalogue::Quiz: names, choice
// count, pictures, prompts, slots, top bar, celebration) plus a few hooks that
// the letter and colour quizzes override (quiz/game_quizzes.h).
#pragma once

#include <string>
#include <vector>

#include "catalogue/theme_catalogue.h"
#include "services/custom_menu_item_image.h"
#include "tt/tt.h"

namespace quiz {

class QuizScene : public tt::LayerColor {
public:
    // Quiz 1..10 of the catalogue, which also gives its base and background picture.
    explicit QuizScene(int quizNumber);
    ~QuizScene() override;

    bool init() override;
    void onKeyReleased(tt::KeyCode key) override;
    void dumpFields(tt::JsonWriter& out) const override;

    void initComponents();
    void drawComponents();
    void itemAnimation();
    void playSound();
    void replaySound();
    void tryAgainSound();
    void itemClick(tt::Ref* sender);
    void disAppear();
    void soundCall(tt::Ref* sender = nullptr);
    void backCall(tt::Ref* sender = nullptr);

    const catalogue::Quiz& quizData() const { return quiz_; }
    int choiceCount() const { return quiz_.choiceCount; }
    // Design position of choice `position` (1..choice count).
    tt::Vec2 slotPosition(int position) const;
    // True from a deal until that question's prompt has been chosen; choices take no taps then.
    bool isAwaitingPrompt() const { return awaitingPrompt; }

    tt::Ptr<tt::LayerColor> topBar;
    tt::Ptr<tt::LayerColor> playArea;
    bool isLocked = false;
    std::vector<tt::Ptr<tt::Integer>> itemPool;
    int targetTag = 0;
    int targetItem = 0;
    std::vector<int> shownItems;
    std::vector<std::string> itemNames;
    tt::Ptr<CustomMenuItemImage> backButton;
    tt::Ptr<CustomMenuItemImage> soundButton;
    std::vector<tt::Ptr<CustomMenuItemImage>> choiceButtons;

protected:
    // Makes the button of choice `position`, before it is added to the choices menu.
    virtual tt::Ptr<CustomMenuItemImage> makeChoice(int position);
    // Shows item `itemNumber` on choice `position` (its picture, its letter, its colour).
    virtual void showItem(int position, int itemNumber);
    // Chooses the prompt once `targetTag` and `targetItem` are set.
    virtual std::string promptFile();
    // What a wrong tap plays again after the try-again sound.
    virtual std::string replayFile();
    // The size a right choice rests at after its pulse, before the next deal.
    float celebrationRestScale() const;

private:
    const catalogue::Quiz& quiz_;
    bool awaitingPrompt = true;
    tt::Ptr<tt::Menu> choicesMenu_;
};

}  // namespace quiz

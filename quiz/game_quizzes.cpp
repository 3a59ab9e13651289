/*
 * Binds each quiz class to its catalogue number through the QuizScene constructor and overrides
 * the base hooks where a quiz departs from the shared cycle. In the letter quiz, showItem records
 * what each position shows, promptFile turns the target position into a sound name, and replayFile
 * returns that stored name. In the colour quiz, makeChoice attaches a named layer that showItem
 * later finds and tints. Positions and item numbers count from 1, so both are reduced by one
 * before indexing.
 */
#include "quiz/game_quizzes.h"

#include "catalogue/item_colour.h"
#include "services/layer_scene.h"

namespace quiz {

namespace {

constexpr const char* kSwatchName = "colorLayer";
constexpr int kSwatchZOrder = 2;

}  // namespace

// --- Alphabet -------------------------------------------------------------------

GameQuiz1::GameQuiz1() : QuizScene(1) {
    // Sized here because showItem and promptFile index it directly and never grow it.
    shownLetters.assign(choiceCount(), '\0');
}
tt::Ptr<tt::Scene> GameQuiz1::createScene() { return services::sceneWithLayer<GameQuiz1>(); }

void GameQuiz1::showItem(int position, int itemNumber) {
    // Item 1 is 'a', so item 3 gives 'c' and the picture "c.png"; only 1 to 26 stay within the
    // letters.
    const char letter = static_cast<char>('a' + itemNumber - 1);
    shownLetters[position - 1] = letter;
    std::string picture;
    picture += letter;
    picture += ".png";
    tt::log("img set1 %s", picture.c_str());
    choiceButtons[position - 1]->setNormalImage(tt::Sprite::create(picture));
}

// Needs targetTag set and that position already dealt by showItem; a target showing 'c' gives
// "select_c.mp3".
std::string GameQuiz1::promptFile() {
    promptName = "select_";
    promptName += shownLetters[targetTag - 1];
    promptName += ".mp3";
    return promptName;
}

std::string GameQuiz1::replayFile() { return promptName; }

// --- Numbers --------------------------------------------------------------------

GameQuiz2::GameQuiz2() : QuizScene(2) {}
tt::Ptr<tt::Scene> GameQuiz2::createScene() { return services::sceneWithLayer<GameQuiz2>(); }

// --- Colours --------------------------------------------------------------------

GameQuiz3::GameQuiz3()
    : QuizScene(3), colorTable(catalogue::colourTable()) {}
tt::Ptr<tt::Scene> GameQuiz3::createScene() { return services::sceneWithLayer<GameQuiz3>(); }

tt::Ptr<CustomMenuItemImage> GameQuiz3::makeChoice(int position) {
    const char* picture = quizData().placeholderPicture;
    auto choice = CustomMenuItemImage::create(picture, picture, static_cast<QuizScene*>(this),
                                              &QuizScene::itemClick);
    // The button grows before the swatch is made so that both share one size: 100 by 80 becomes
    // 150 by 120.
    const tt::Size own = choice->getContentSize();
    const tt::Size grown(own.width * 1.5f, own.height * 1.5f);
    choice->setContentSize(grown);
    auto swatch = tt::LayerColor::create(tt::Color4B(255, 255, 255, 255), grown.width, grown.height);
    swatch->setPosition(0, 0);
    choice->addChild(swatch, kSwatchZOrder, kSwatchName);
    return choice;
}

void GameQuiz3::showItem(int position, int itemNumber) {
    // A button without the named layer is left as it is; at() throws for an item outside 1 to 16.
    if (tt::Node* swatch = choiceButtons[position - 1]->getChildByName(kSwatchName))
        swatch->setColor(catalogue::toColour(colorTable.at(itemNumber - 1)));
}

// --- Picture quizzes ---------------------------------------------------------------

GameQuiz4::GameQuiz4() : QuizScene(4) {}
tt::Ptr<tt::Scene> GameQuiz4::createScene() { return services::sceneWithLayer<GameQuiz4>(); }
GameQuiz5::GameQuiz5() : QuizScene(5) {}
tt::Ptr<tt::Scene> GameQuiz5::createScene() { return services::sceneWithLayer<GameQuiz5>(); }
GameQuiz6::GameQuiz6() : QuizScene(6) {}
tt::Ptr<tt::Scene> GameQuiz6::createScene() { return services::sceneWithLayer<GameQuiz6>(); }
GameQuiz7::GameQuiz7() : QuizScene(7) {}
tt::Ptr<tt::Scene> GameQuiz7::createScene() { return services::sceneWithLayer<GameQuiz7>(); }
GameQuiz8::GameQuiz8() : QuizScene(8) {}
tt::Ptr<tt::Scene> GameQuiz8::createScene() { return services::sceneWithLayer<GameQuiz8>(); }
GameQuiz9::GameQuiz9() : QuizScene(9) {}
tt::Ptr<tt::Scene> GameQuiz9::createScene() { return services::sceneWithLayer<GameQuiz9>(); }
GameQuiz10::GameQuiz10() : QuizScene(10) {}
tt::Ptr<tt::Scene> GameQuiz10::createScene() { return services::sceneWithLayer<GameQuiz10>(); }

}  // namespace quiz

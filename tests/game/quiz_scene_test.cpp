// The ten quizzes, headless: the deal and its draws, the prompt, right and
// wrong taps with their timings, the lock, the two repaired tap faults, the
// letter, number, colour and fruit differences, the frame, the sound toggle
// and leaving.
//
// Sections: [FIXTURE] [DEAL] [CYCLE] [MENDS] [VARIANTS] [FRAME] [SOUND] [LEAVING]

#include <stdlib.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "quiz/game_quizzes.h"
#include "catalogue/item_colour.h"
#include "quiz/quiz_factory.h"
#include "services/ui_assets.h"
#include "game_fixture.h"
#include "screen_names.h"

namespace {

using catalogue::QuizKind;
using quiz::QuizScene;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kTimeTolerance = 1e-4;

// --- [FIXTURE] ----------------------------------------------------------------------

struct Played {
    double t;
    std::string file;
};

class QuizTest : public tt_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        const std::string themes = "img/themes/";
        writeImage(themes + ui::kBackground, 768, 1024);
        writeImage(themes + ui::kBack, 80, 80);
        writeImage(themes + ui::kSoundOn, 80, 80);
        writeImage(themes + ui::kSoundOff, 80, 80);
        writeImage(themes + ui::kQuizBackground1, 600, 600);
        writeImage(themes + ui::kQuizBackground2, 600, 600);
    }

    // Every picture the quiz can show, 100 x 90 (the placeholder 60 x 40, so its
    // 1.5 enlargement is seen apart from the pictures' own size).
    void writeQuizPictures(const catalogue::Quiz& data) {
        writeImage(std::string("img/quiz/") + data.placeholderPicture, 60, 40);
        if (data.kind == QuizKind::Colour) return;
        for (int n = 1; n <= data.itemCount(); ++n) {
            const std::string picture = data.pictureOf(n);
            if (picture != data.placeholderPicture) writeImage("img/quiz/" + picture, 100, 90);
        }
    }

    QuizScene* start(int number, long seed, bool writePictures = true) {
        const catalogue::Quiz& data = catalogue::quiz(number);
        if (writePictures) writeQuizPictures(data);
        tt::FileUtils::instance().setSearchPaths({"img/themes", "img/quiz"});
        srand48(seed);
        runScene(quiz::createQuizScene(number));
        return layer();
    }

    QuizScene* layer() const {
        tt::Scene* scene = runningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<QuizScene*>(scene->getChildren()[0].get());
    }

    CustomMenuItemImage* choice(int position) const {
        return layer()->choiceButtons.at(position - 1).get();
    }

    tt::Vec2 worldPosition(tt::Node* node) const {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // Taps a button and waits for its activation (0.3 s after the release); returns its time.
    double activate(tt::Node* button) {
        const tt::Vec2 at = worldPosition(button);
        tap(at.x, at.y);
        advance(0.3);
        return now();
    }
    double activateChoice(int position) { return activate(choice(position)); }

    // Waits until the current question's prompt has been chosen.
    void waitForPrompt() {
        for (int i = 0; i < 120 && layer()->isAwaitingPrompt(); ++i) frames(1);
        ASSERT_FALSE(layer()->isAwaitingPrompt());
    }

    // The first seed whose first answer is item `itemNumber` of quiz `number`,
    // found by dealing; what the search left in the trace and the host is cleared.
    long seedWhoseFirstAnswerIs(int number, int itemNumber) {
        for (long seed = 1; seed < 5000; ++seed) {
            QuizScene* quiz = start(number, seed, seed == 1);
            waitForPrompt();
            if (quiz->targetItem != itemNumber) continue;
            runScene(tt::Scene::create());
            frames(1);
            trace->clear();
            host.clear();
            return seed;
        }
        ADD_FAILURE() << "no seed found";
        return 1;
    }

    int wrongPosition() const { return layer()->targetTag == 1 ? 2 : 1; }

    std::vector<Played> plays() const {
        std::vector<Played> out;
        for (const auto& event : trace->events("audio"))
            if (event.get("op")->text == "play")
                out.push_back({event.get("t")->number, event.get("file")->text});
        return out;
    }
    // Files played from `from` on (inclusive, within a frame's rounding).
    std::vector<std::string> playedSince(double from) const {
        std::vector<std::string> out;
        for (const auto& p : plays())
            if (p.t >= from - kTimeTolerance) out.push_back(p.file);
        return out;
    }
    // Time of the first play of `file` at or after `from`, or -1.
    double playTime(const std::string& file, double from) const {
        for (const auto& p : plays())
            if (p.file == file && p.t >= from - kTimeTolerance) return p.t;
        return -1;
    }
    std::vector<double> logTimes(const std::string& text) const {
        std::vector<double> out;
        for (const auto& event : trace->events("log"))
            if (event.get("text")->text == text) out.push_back(event.get("t")->number);
        return out;
    }
    std::string currentPrompt() const {
        return layer()->quizData().promptOf(layer()->targetItem);
    }
};

// Quiz numbers as a readable test parameter name.
struct QuizName {
    std::string operator()(const ::testing::TestParamInfo<int>& info) const {
        return "GameQuiz" + std::to_string(info.param);
    }
};

class EveryQuiz : public QuizTest, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Quizzes, EveryQuiz, ::testing::Range(1, 11), QuizName());

// --- [DEAL] ---------------------------------------------------------------------------

// Over many questions every question holds distinct items of the quiz, every item
// is dealt somewhere, and the answer falls on every position, the last one included.
TEST_P(EveryQuiz, DealsDistinctItemsAndEveryItemAndEveryAnswerPosition) {
    QuizScene* quiz = start(GetParam(), 7);
    const catalogue::Quiz& data = quiz->quizData();
    std::set<int> dealt;
    std::set<int> answerPositions;
    for (int question = 0; question < 300; ++question) {
        quiz->itemAnimation();
        ASSERT_EQ(static_cast<int>(quiz->shownItems.size()), data.choiceCount);
        std::set<int> shown(quiz->shownItems.begin(), quiz->shownItems.end());
        ASSERT_EQ(static_cast<int>(shown.size()), data.choiceCount) << "question " << question;
        for (int item : quiz->shownItems) {
            ASSERT_GE(item, 1);
            ASSERT_LE(item, data.itemCount());
        }
        dealt.insert(shown.begin(), shown.end());
        quiz->playSound();
        answerPositions.insert(quiz->targetTag);
        EXPECT_EQ(quiz->targetItem, quiz->shownItems[quiz->targetTag - 1]);
    }
    EXPECT_EQ(static_cast<int>(dealt.size()), data.itemCount());
    EXPECT_EQ(static_cast<int>(answerPositions.size()), data.choiceCount);
    EXPECT_EQ(quiz->itemPool.size(), static_cast<size_t>(data.itemCount() - data.choiceCount));
}

// Each dealt choice shows its item's picture (named pictures for the fruit quiz),
// sits on its slot and enters from transparent, turning and growing to 1.5.
TEST_P(EveryQuiz, DealtChoiceShowsItsPictureOnItsSlotAndEnters) {
    QuizScene* quiz = start(GetParam(), 11);
    const catalogue::Quiz& data = quiz->quizData();
    for (int position = 1; position <= data.choiceCount; ++position) {
        CustomMenuItemImage* button = choice(position);
        const tt::Vec2 slot(static_cast<float>(data.slots[position - 1].x * 768),
                            static_cast<float>(data.slots[position - 1].y * 1024));
        EXPECT_FLOAT_EQ(button->getPositionX(), slot.x);
        EXPECT_FLOAT_EQ(button->getPositionY(), slot.y);
        EXPECT_EQ(button->getTag(), position);
        EXPECT_EQ(button->getOpacity(), 0) << "position " << position;
        EXPECT_FLOAT_EQ(button->getSavedScale(), 1.0f);
        const std::string expected = data.kind == QuizKind::Colour
                                         ? std::string(data.placeholderPicture)
                                         : data.pictureOf(quiz->shownItems[position - 1]);
        EXPECT_EQ(button->getNormalImage()->getFileName(), expected);
    }
    advance(1.0);
    for (int position = 1; position <= data.choiceCount; ++position) {
        EXPECT_EQ(choice(position)->getOpacity(), 255);
        EXPECT_FLOAT_EQ(choice(position)->getScale(), 1.5f);
        EXPECT_NEAR(std::fmod(choice(position)->getRotation(), 360.0f), 0.0f, 1e-3);
    }
}

// A seed deals the same questions again, question after question, and another
// seed deals others.
TEST_P(EveryQuiz, FixedSeedDealsTheSameQuestionsAgain) {
    const catalogue::Quiz& data = catalogue::quiz(GetParam());
    const auto play = [&](long seed) {
        std::vector<std::vector<int>> questions;
        QuizScene* quiz = start(GetParam(), seed);
        for (int q = 0; q < 3; ++q) {
            waitForPrompt();
            std::vector<int> question = quiz->shownItems;
            question.push_back(quiz->targetTag);
            const int answer = quiz->shownItems.at(quiz->targetTag - 1);
            EXPECT_EQ(quiz->targetItem, answer);
            EXPECT_EQ(trace->playedFiles().back(), data.promptOf(answer));
            questions.push_back(question);
            activateChoice(quiz->targetTag);
            advance(3.5);
        }
        return questions;
    };
    const long seed = 20240 + GetParam();
    const auto first = play(seed);
    EXPECT_EQ(play(seed), first);
    EXPECT_NE(play(seed + 1), first);
}

// --- [CYCLE] ---------------------------------------------------------------------------

// The prompt comes 1.0 s after the deal; a right tap praises at its activation and
// deals again 3.5 s later; the prompt names the answer.
TEST_P(EveryQuiz, RightTapPraisesAndDealsTheNextQuestionAfterThreeAndAHalfSeconds) {
    QuizScene* quiz = start(GetParam(), 3);
    waitForPrompt();
    const auto deals = logTimes("itemAnimation()");
    ASSERT_EQ(deals.size(), 1u);
    const std::string prompt = currentPrompt();
    EXPECT_NEAR(playTime(prompt, 0), deals[0] + 1.0, kTimeTolerance);

    const double activation = activateChoice(quiz->targetTag);
    EXPECT_NEAR(playTime("good_1.mp3", activation), activation, kTimeTolerance);
    EXPECT_TRUE(quiz->isLocked);
    advance(3.5 - kFrame);
    EXPECT_EQ(logTimes("itemAnimation()").size(), 1u);
    frames(1);
    const auto dealsAfter = logTimes("itemAnimation()");
    ASSERT_EQ(dealsAfter.size(), 2u);
    EXPECT_NEAR(dealsAfter[1], activation + 3.5, kTimeTolerance);
    EXPECT_FALSE(quiz->isLocked);
}

// The right choice pulses twice and a half and rests at its last size until the
// next deal: 2.0 for the picture quizzes, 1.5 for the die-face ones.
TEST_P(EveryQuiz, RightChoicePulsesAndRestsAtItsQuizsSize) {
    QuizScene* quiz = start(GetParam(), 8);
    waitForPrompt();
    const bool picture = quiz->quizData().kind == QuizKind::Picture;
    const float peak = picture ? 2.0f : 2.5f;
    const float rest = picture ? 2.0f : 1.5f;
    CustomMenuItemImage* right = choice(quiz->targetTag);
    activateChoice(quiz->targetTag);
    const float pulse[] = {peak, 1.0f, peak, 1.0f, rest};
    for (float expected : pulse) {
        advance(0.5);
        EXPECT_FLOAT_EQ(right->getScale(), expected);
    }
    advance(1.0 - kFrame);
    EXPECT_FLOAT_EQ(right->getScale(), rest);
    EXPECT_TRUE(quiz->isLocked);
}

// A wrong tap shakes the choice by 20 units, plays "bad_1.mp3" at 0.5 s and the
// replay at 1.5 s; the child may tap again at once.
TEST_P(EveryQuiz, WrongTapShakesThenTryAgainThenThePromptAgain) {
    QuizScene* quiz = start(GetParam(), 5);
    waitForPrompt();
    const int wrong = wrongPosition();
    const tt::Vec2 slot = quiz->slotPosition(wrong);
    const double activation = activateChoice(wrong);
    EXPECT_FALSE(quiz->isLocked);
    advance(0.1);
    EXPECT_FLOAT_EQ(choice(wrong)->getPositionX(), slot.x + 20);
    advance(0.2);
    EXPECT_FLOAT_EQ(choice(wrong)->getPositionX(), slot.x - 20);
    advance(0.1);
    EXPECT_FLOAT_EQ(choice(wrong)->getPositionX(), slot.x);
    advance(1.2);
    EXPECT_NEAR(playTime("bad_1.mp3", activation), activation + 0.5, kTimeTolerance);
    const std::string replay = quiz->quizData().replayOf(quiz->targetItem);
    EXPECT_NEAR(playTime(replay, activation + 0.6), activation + 1.5, kTimeTolerance);
    EXPECT_FLOAT_EQ(choice(wrong)->getScale(), 1.5f);
    EXPECT_FLOAT_EQ(choice(wrong)->getPositionY(), slot.y);
    EXPECT_EQ(playedSince(activation), (std::vector<std::string>{"bad_1.mp3", replay}));
}

// While a right answer is celebrated, no tap does anything beyond the press feedback.
TEST_P(EveryQuiz, TapsDuringTheCelebrationDoNothing) {
    QuizScene* quiz = start(GetParam(), 9);
    waitForPrompt();
    const int right = quiz->targetTag;
    const int other = wrongPosition();
    const double activation = activateChoice(right);
    const tt::Vec2 otherSlot = quiz->slotPosition(other);
    activateChoice(other);
    activateChoice(right);
    advance(0.5);
    EXPECT_TRUE(quiz->isLocked);
    EXPECT_EQ(playedSince(activation), std::vector<std::string>{"good_1.mp3"});
    EXPECT_FLOAT_EQ(choice(other)->getPositionX(), otherSlot.x);
    EXPECT_FLOAT_EQ(choice(other)->getScale(), 1.0f);  // back to its saved scale after the press
    const double untilNext = activation + 3.5 - now();
    advance(untilNext);
    EXPECT_EQ(logTimes("itemAnimation()").size(), 2u);
    EXPECT_FALSE(quiz->isLocked);
}

// --- [MENDS] ---------------------------------------------------------------------------

// Before a question's prompt the choices take no taps: not in the first question
// (no answer yet) and not in a later one, even on the previous answer's position.
TEST_P(EveryQuiz, TapsBeforeTheQuestionsPromptAreIgnored) {
    QuizScene* quiz = start(GetParam(), 13);
    frames(1);
    const double early = activateChoice(1);
    EXPECT_LT(early, 1.0);
    EXPECT_TRUE(playedSince(0).empty());
    EXPECT_FLOAT_EQ(choice(1)->getPositionX(), quiz->slotPosition(1).x);

    waitForPrompt();
    const int previousAnswer = quiz->targetTag;
    activateChoice(previousAnswer);
    advance(3.5);
    ASSERT_EQ(logTimes("itemAnimation()").size(), 2u);
    const double dealt = logTimes("itemAnimation()")[1];
    ASSERT_TRUE(quiz->isAwaitingPrompt());

    const double tapped = activateChoice(previousAnswer);
    EXPECT_LT(tapped, dealt + 1.0);
    advance(dealt + 1.0 - kFrame - now());
    EXPECT_FALSE(quiz->isLocked);
    EXPECT_TRUE(playedSince(dealt).empty());

    // The question then goes on as usual: its prompt comes, and a right tap is praised.
    waitForPrompt();
    EXPECT_NEAR(playTime(currentPrompt(), dealt), dealt + 1.0, kTimeTolerance);
    const double right = activateChoice(quiz->targetTag);
    EXPECT_NEAR(playTime("good_1.mp3", right), right, kTimeTolerance);
}

// A second wrong tap during a shake still brings the choice to rest on its slot.
TEST_P(EveryQuiz, OverlappingShakesComeToRestOnTheSlot) {
    QuizScene* quiz = start(GetParam(), 17);
    waitForPrompt();
    const int wrong = wrongPosition();
    const tt::Vec2 slot = quiz->slotPosition(wrong);
    const tt::Vec2 at = worldPosition(choice(wrong));
    tap(at.x, at.y);
    frames(5);
    tap(at.x, at.y);  // activates 0.1 s after the first, while the choice is out of its slot
    advance(0.3);
    EXPECT_NE(choice(wrong)->getPositionX(), slot.x);
    advance(2.0);
    EXPECT_EQ(playedSince(0.0).size(), 5u);  // the prompt, then try-again and replay twice
    EXPECT_FLOAT_EQ(choice(wrong)->getPositionX(), slot.x);
    EXPECT_FLOAT_EQ(choice(wrong)->getPositionY(), slot.y);
}

// --- [VARIANTS] ------------------------------------------------------------------------

// The number quiz replays the number's own name, not its prompt.
TEST_F(QuizTest, NumberQuizReplaysTheNumbersOwnName) {
    const catalogue::Quiz& numbers = catalogue::quiz(2);
    const std::string prompt = numbers.promptOf(7), replay = numbers.replayOf(7);
    ASSERT_NE(prompt, replay) << "the number quiz replays another file than its prompt";
    QuizScene* quiz = start(2, seedWhoseFirstAnswerIs(2, 7));
    waitForPrompt();
    ASSERT_EQ(quiz->targetItem, 7);
    EXPECT_EQ(trace->playedFiles().back(), prompt);
    const double activation = activateChoice(wrongPosition());
    advance(1.5);
    EXPECT_EQ(playedSince(activation), (std::vector<std::string>{"bad_1.mp3", replay}));
    EXPECT_NEAR(playTime(replay, activation), activation + 1.5, kTimeTolerance);
}

// The letter quiz keeps the prompt it played and replays exactly that, in every
// question, also when the replay falls into the celebration.
TEST_F(QuizTest, LetterQuizReplaysExactlyTheLastPrompt) {
    QuizScene* layerBase = start(1, seedWhoseFirstAnswerIs(1, 2));
    auto* quiz = dynamic_cast<GameQuiz1*>(layerBase);
    ASSERT_NE(quiz, nullptr);
    const catalogue::Quiz& letters = quiz->quizData();
    waitForPrompt();
    EXPECT_EQ(quiz->promptName, letters.promptOf(2));
    for (int question = 0; question < 3; ++question) {
        SCOPED_TRACE("question " + std::to_string(question + 1));
        waitForPrompt();
        const std::string expected = letters.promptOf(quiz->targetItem);
        EXPECT_EQ(quiz->promptName, expected);
        EXPECT_EQ(trace->playedFiles().back(), expected);
        for (int p = 1; p <= 5; ++p)
            EXPECT_EQ(std::string(1, quiz->shownLetters[p - 1]), letters.names.at(quiz->shownItems[p - 1] - 1));
        const double wrong = activateChoice(wrongPosition());
        advance(0.5);
        const double right = activateChoice(quiz->targetTag);  // the replay falls into the celebration
        advance(wrong + 1.5 - now());
        EXPECT_EQ(playedSince(wrong),
                  (std::vector<std::string>{"bad_1.mp3", "good_1.mp3", expected}));
        advance(right + 3.5 - now());
    }
}

TEST_F(QuizTest, LetterQuizStartsWithNoPrompt) {
    auto* quiz = dynamic_cast<GameQuiz1*>(start(1, 1));
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(quiz->promptName, "");
    EXPECT_EQ(quiz->shownLetters.size(), 5u);
}

// Each colour choice carries a swatch of its colour from the table (full intensity
// 225), recoloured by every deal, covering the enlarged "1.png" button.
TEST_F(QuizTest, ColourQuizPaintsSwatchesFromTheTable) {
    auto* quiz = dynamic_cast<GameQuiz3*>(start(3, 21));
    ASSERT_NE(quiz, nullptr);
    std::set<int> seen;
    for (int question = 0; question < 60; ++question) {
        for (int position = 1; position <= 5; ++position) {
            CustomMenuItemImage* button = choice(position);
            tt::Node* swatch = button->getChildByName("colorLayer");
            ASSERT_NE(swatch, nullptr);
            EXPECT_EQ(swatch->getColor(), catalogue::colourOf(quiz->shownItems[position - 1]));
            EXPECT_EQ(swatch->getOpacity(), 255);
            seen.insert(quiz->shownItems[position - 1]);
        }
        quiz->itemAnimation();
    }
    EXPECT_EQ(static_cast<int>(seen.size()), quiz->quizData().itemCount());

    CustomMenuItemImage* button = choice(1);
    tt::Node* swatch = button->getChildByName("colorLayer");
    EXPECT_EQ(button->getContentSize(), tt::Size(90, 60));
    EXPECT_EQ(swatch->getContentSize(), tt::Size(90, 60));
    EXPECT_EQ(swatch->getPosition(), tt::Vec2(0, 0));
    EXPECT_EQ(swatch->getLocalZOrder(), 2);
    EXPECT_EQ(button->getNormalImage()->getFileName(), "1.png");
}

// The swatches enter from transparent with their buttons, like every other choice.
TEST_F(QuizTest, ColourSwatchesFadeInFromTransparent) {
    start(3, 2);
    tt::Node* swatch = choice(3)->getChildByName("colorLayer");
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->getDisplayedOpacity(), 0);
    advance(0.5);
    EXPECT_GT(swatch->getDisplayedOpacity(), 0);
    EXPECT_LT(swatch->getDisplayedOpacity(), 255);
    advance(0.5);
    EXPECT_EQ(swatch->getDisplayedOpacity(), 255);
}

// A chosen answer is prompted with its quiz's own prompt file, and its choice
// shows the quiz's own picture of it (the colours: the placeholder under a swatch).
struct AnswerCase {
    int quiz;
    int item;
};

class QuizAnswer : public QuizTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(QuizAnswer, IsPromptedAndShownFromTheQuizsOwnFiles) {
    const AnswerCase c = GetParam();
    QuizScene* quiz = start(c.quiz, seedWhoseFirstAnswerIs(c.quiz, c.item));
    const catalogue::Quiz& data = quiz->quizData();
    waitForPrompt();
    ASSERT_EQ(quiz->targetItem, c.item);
    EXPECT_EQ(trace->playedFiles().back(), data.promptOf(c.item));
    const std::string picture =
        data.kind == QuizKind::Colour ? std::string(data.placeholderPicture) : data.pictureOf(c.item);
    EXPECT_EQ(choice(quiz->targetTag)->getNormalImage()->getFileName(), picture);
}

INSTANTIATE_TEST_SUITE_P(Answers, QuizAnswer,
                         ::testing::Values(AnswerCase{3, 13}, AnswerCase{4, 14}, AnswerCase{6, 12},
                                           AnswerCase{8, 17}, AnswerCase{10, 14}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             return "GameQuiz" + std::to_string(info.param.quiz) + "_item" +
                                    std::to_string(info.param.item);
                         });

// The fruit quiz names its fifteenth fruit "pomo" and keeps "strowberry" as written,
// for its pictures and its prompts.
TEST_F(QuizTest, FruitQuizUsesPomoAndStrowberry) {
    struct Case {
        int item;
        const char* name;
    };
    for (const Case c : {Case{15, "pomo"}, Case{17, "strowberry"}}) {
        SCOPED_TRACE(c.name);
        QuizScene* quiz = start(7, seedWhoseFirstAnswerIs(7, c.item));
        EXPECT_EQ(quiz->itemNames.at(c.item - 1), c.name);
        waitForPrompt();
        EXPECT_EQ(trace->playedFiles().back(), std::string("select_") + c.name + ".mp3");
        EXPECT_EQ(choice(quiz->targetTag)->getNormalImage()->getFileName(),
                  std::string(c.name) + ".png");
    }
    EXPECT_EQ(catalogue::theme(7).nameOf(15), "pome");
}

// --- [FRAME] -----------------------------------------------------------------------------

// Class name, screen name, base colour, top bar, its buttons and the picture behind
// the choices, quiz by quiz.
TEST_P(EveryQuiz, FrameFollowsTheQuizsData) {
    QuizScene* quiz = start(GetParam(), 1);
    ASSERT_NE(quiz, nullptr);
    const catalogue::Quiz& data = quiz->quizData();
    ASSERT_EQ(data.number, GetParam());
    EXPECT_EQ(std::string(quiz->className()), "GameQuiz" + std::to_string(GetParam()));
    EXPECT_EQ(runningScene()->layerClassName(), quiz->className());
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{screen_names::kQuizzes[GetParam() - 1]});
    EXPECT_EQ(quiz->getOpacity(), data.whiteBase ? 255 : 0);
    if (data.whiteBase) {
        EXPECT_EQ(quiz->getColor(), tt::Color3B(255, 255, 255));
    }

    EXPECT_EQ(quiz->topBar->getContentSize(), tt::Size(768, data.topBarHeight * 1024));
    EXPECT_FLOAT_EQ(quiz->topBar->getPositionY(), (1 - data.topBarHeight) * 1024);
    EXPECT_EQ(quiz->topBar->getColor(), tt::Color3B(205, 106, 25));
    EXPECT_EQ(quiz->topBar->getOpacity(), 250);
    EXPECT_FLOAT_EQ(quiz->backButton->getPositionX(), 0.2f * 768);
    EXPECT_FLOAT_EQ(quiz->backButton->getPositionY(), 0.5f * data.topBarHeight * 1024);
    EXPECT_FLOAT_EQ(quiz->soundButton->getPositionX(), 0.8f * 768);
    EXPECT_FLOAT_EQ(quiz->soundButton->getPositionY(), 0.5f * data.topBarHeight * 1024);
    EXPECT_EQ(quiz->playArea->getContentSize(), tt::Size(768, 1024));
    EXPECT_EQ(quiz->playArea->getOpacity(), 0);

    // Tree: background, play area, top bar.
    const auto& children = quiz->getChildren();
    ASSERT_EQ(children.size(), 3u);
    auto* background = dynamic_cast<tt::Sprite*>(children[0].get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getFileName(), ui::kBackground);
    EXPECT_EQ(children[1].get(), quiz->playArea.get());
    EXPECT_EQ(children[2].get(), quiz->topBar.get());

    const auto& areaChildren = quiz->playArea->getChildren();
    if (data.backgroundPicture[0] != '\0') {
        ASSERT_EQ(areaChildren.size(), 2u);
        auto* picture = dynamic_cast<tt::Sprite*>(areaChildren[0].get());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getFileName(), data.backgroundPicture);
        EXPECT_FLOAT_EQ(picture->getPositionX(), 0.5f * 768);
        EXPECT_FLOAT_EQ(picture->getPositionY(), 0.43f * 1024);
        EXPECT_LT(picture->getLocalZOrder(), areaChildren[1]->getLocalZOrder());
    } else {
        ASSERT_EQ(areaChildren.size(), 1u);
    }
    EXPECT_EQ(areaChildren.back()->getLocalZOrder(), 2);
    EXPECT_EQ(areaChildren.back()->getChildren().size(),
              static_cast<size_t>(quiz->quizData().choiceCount));
}

// The placeholder makes a choice 1.5 times its own size until the first picture
// replaces it; a picture then gives the choice its own size.
TEST_F(QuizTest, ChoiceTakesItsPicturesSize) {
    QuizScene* quiz = start(4, 1);
    // Item 1's picture is the placeholder itself.
    const tt::Size expected = quiz->shownItems[0] == 1 ? tt::Size(60, 40) : tt::Size(100, 90);
    EXPECT_EQ(choice(1)->getContentSize(), expected);
    EXPECT_EQ(choice(1)->getSelectedImage()->getFileName(), quiz->quizData().placeholderPicture);
    EXPECT_FALSE(choice(1)->isAutoSelectionEnabled());
}

// --- [SOUND] -----------------------------------------------------------------------------

// The sound button pauses everything and shows "off"; again resumes and shows "on".
// While off, prompts and praise are silent and the questions go on.
TEST_F(QuizTest, SoundToggleSilencesAndPausesThenResumes) {
    QuizScene* quiz = start(4, 4);
    waitForPrompt();
    activate(quiz->soundButton.get());
    EXPECT_FALSE(SoundController::isEffectOn);
    EXPECT_TRUE(quiz->soundButton->isSelected());
    EXPECT_EQ(trace->audioOps().back(), "pauseAll");

    const double right = activateChoice(quiz->targetTag);
    advance(3.5);
    waitForPrompt();
    EXPECT_TRUE(playedSince(right).empty());
    EXPECT_EQ(logTimes("itemAnimation()").size(), 2u);

    activate(quiz->soundButton.get());
    EXPECT_TRUE(SoundController::isEffectOn);
    EXPECT_FALSE(quiz->soundButton->isSelected());
    EXPECT_EQ(trace->audioOps().back(), "resumeAll");
    const double wrong = activateChoice(wrongPosition());
    advance(0.5);
    EXPECT_EQ(playedSince(wrong), std::vector<std::string>{"bad_1.mp3"});
}

TEST_F(QuizTest, SoundButtonShowsOffWhenEffectsAreOffAtTheStart) {
    SoundController::isEffectOn = false;
    QuizScene* quiz = start(2, 1);
    EXPECT_TRUE(quiz->soundButton->isSelected());
}

// Any key but Back resumes every paused sound, even with the button showing "off".
TEST_F(QuizTest, OtherKeyResumesEverything) {
    QuizScene* quiz = start(6, 1);
    activate(quiz->soundButton.get());
    trace->clear();
    key(82);
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"resumeAll", "resumeAll"}));
    EXPECT_FALSE(SoundController::isEffectOn);
    EXPECT_EQ(runningScene()->layerClassName(), quiz->className());
}

// --- [LEAVING] ---------------------------------------------------------------------------

enum class Moment { Shake, Celebration };
enum class Way { BackButton, BackKey };

struct LeaveCase {
    int quiz;
    Moment moment;
    Way way;
};

std::vector<LeaveCase> leaveCases() {
    std::vector<LeaveCase> out;
    for (int n = 1; n <= 10; ++n)
        for (Moment m : {Moment::Shake, Moment::Celebration})
            for (Way w : {Way::BackButton, Way::BackKey}) out.push_back({n, m, w});
    return out;
}

class Leaving : public QuizTest, public ::testing::WithParamInterface<LeaveCase> {};

// Back in the middle of a shake or a celebration leaves at once for a new home
// menu, asks for an interstitial with 1, and nothing of the quiz plays afterwards.
TEST_P(Leaving, LeavesAtOnceWithInterstitialArgumentOne) {
    const LeaveCase c = GetParam();
    QuizScene* quiz = start(c.quiz, 31);
    waitForPrompt();
    activateChoice(c.moment == Moment::Shake ? wrongPosition() : quiz->targetTag);
    advance(0.2);

    double left = 0;
    if (c.way == Way::BackButton) {
        const tt::Vec2 at = worldPosition(quiz->backButton.get());
        tap(at.x, at.y);
        advance(0.3 - kFrame);
        ASSERT_EQ(runningScene()->layerClassName(), quiz->className());
        frames(1);
        left = now();
    } else {
        left = now();
        back();
    }
    EXPECT_EQ(runningScene()->layerClassName(), "HomeLayer");
    const auto interstitials = trace->hostCalls("showInterstitialAd");
    ASSERT_EQ(interstitials.size(), 1u);
    EXPECT_EQ(interstitials[0].get("args")->items.at(0).number, 1);
    EXPECT_NEAR(interstitials[0].get("t")->number, left, kTimeTolerance);

    advance(4.0);
    for (const std::string& file : playedSince(left)) {
        EXPECT_NE(file, "good_1.mp3");
        EXPECT_NE(file, "bad_1.mp3");
        EXPECT_EQ(file.rfind("select_", 0), std::string::npos) << file;
    }
    EXPECT_EQ(logTimes("itemAnimation()").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Quizzes, Leaving, ::testing::ValuesIn(leaveCases()),
    [](const ::testing::TestParamInfo<LeaveCase>& info) {
        return "GameQuiz" + std::to_string(info.param.quiz) +
               (info.param.moment == Moment::Shake ? "_Shake" : "_Celebration") +
               (info.param.way == Way::BackButton ? "_Button" : "_Key");
    });

// The factory makes each quiz and nothing for other numbers.
TEST_F(QuizTest, FactoryMakesTheTenQuizzes) {
    for (int n = 1; n <= 10; ++n) {
        writeQuizPictures(catalogue::quiz(n));
        auto scene = quiz::createQuizScene(n);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->layerClassName(), "GameQuiz" + std::to_string(n));
    }
    EXPECT_EQ(quiz::createQuizScene(0), nullptr);
    EXPECT_EQ(quiz::createQuizScene(11), nullptr);
}

}  // namespace

// The ten quiz scenes, GameQuiz1 to GameQuiz10: each is the shared question
// cycle (quiz/quiz_scene.h) with its quiz's data; the letter quiz keeps its
// last prompt and the colour quiz paints swatches instead of pictures.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "quiz/quiz_scene.h"

namespace quiz {

// Alphabet: five letters on die-face slots; the replay is exactly the last prompt.
class GameQuiz1 : public QuizScene {
public:
    GameQuiz1();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz1"; }

    std::string promptName;          // the last prompt file played, "" before the first
    std::vector<char> shownLetters;  // the letter dealt to each position

protected:
    void showItem(int position, int itemNumber) override;
    std::string promptFile() override;
    std::string replayFile() override;
};

// Numbers: five on die-face slots; a wrong tap replays the number's own name.
class GameQuiz2 : public QuizScene {
public:
    GameQuiz2();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz2"; }
};

// Colours: five swatches (a colour layer named "colorLayer" over each button).
class GameQuiz3 : public QuizScene {
public:
    GameQuiz3();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz3"; }

    std::array<catalogue::Rgb, 16> colorTable;  // entry v is the colour of item value v

protected:
    tt::Ptr<CustomMenuItemImage> makeChoice(int position) override;
    void showItem(int position, int itemNumber) override;
};

// The picture quizzes: six pictures in a grid.
class GameQuiz4 : public QuizScene {
public:
    GameQuiz4();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz4"; }
};

class GameQuiz5 : public QuizScene {
public:
    GameQuiz5();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz5"; }
};

class GameQuiz6 : public QuizScene {
public:
    GameQuiz6();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz6"; }
};

class GameQuiz7 : public QuizScene {
public:
    GameQuiz7();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz7"; }
};

class GameQuiz8 : public QuizScene {
public:
    GameQuiz8();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz8"; }
};

class GameQuiz9 : public QuizScene {
public:
    GameQuiz9();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz9"; }
};

class GameQuiz10 : public QuizScene {
public:
    GameQuiz10();
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "GameQuiz10"; }
};

}  // namespace quiz

using quiz::GameQuiz1;
using quiz::GameQuiz10;
using quiz::GameQuiz2;
using quiz::GameQuiz3;
using quiz::GameQuiz4;
using quiz::GameQuiz5;
using quiz::GameQuiz6;
using quiz::GameQuiz7;
using quiz::GameQuiz8;
using quiz::GameQuiz9;

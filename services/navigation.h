// Where a scene can send the child. Scenes call these instead of making each
// other's scenes, so no game folder includes a folder above it; the one
// implementation (app/navigation.cpp) knows every scene and reads the
// catalogue's routes. Each replaces the running scene.
#pragma once

namespace navigation {

// The home menu.
void goHome();
// The activity behind a home icon: its routing tag, 1..22. False (and nothing
// happens) for a tag with no route.
bool openActivity(int tag);
// Theme 1..12's learning scene (GameSceenN); false for any other number.
bool openLearningScene(int themeNumber);
// Theme 1..12's slide show.
void openSlideShow(int themeNumber);

}  // namespace navigation

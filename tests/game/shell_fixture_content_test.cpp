// The fixture content of the scene tests is what the scenes find by bare name.
#include "scene_fixture_content.h"

namespace scene_test {

// The content written here is what the scenes look up by bare name.
TEST_F(SceneFixture, WrittenContentIsFoundThroughTheResourceFolders) {
    writeUiContent();
    writeThemeContent(4);
    auto& files = tt::FileUtils::instance();
    EXPECT_NE(files.fullPathForFilename("back.png"), "");
    EXPECT_NE(files.fullPathForFilename("Setting popup BG.png"), "");
    EXPECT_NE(files.fullPathForFilename("theme_icon_22.png"), "");
    EXPECT_NE(files.fullPathForFilename("ani_info_pig.png"), "");
    EXPECT_NE(files.fullPathForFilename("pig.mp3"), "");
    EXPECT_EQ(files.fullPathForFilename("BG.png"), "");
}

}  // namespace scene_test

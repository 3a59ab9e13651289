// The fixture content of the scene tests is what the scenes find by bare name.
#include "scene_fixture_content.h"

namespace scene_test {

// The content written here is what the scenes look up by bare name.
TEST_F(SceneFixture, WrittenContentIsFoundThroughTheResourceFolders) {
    writeUiContent();
    writeThemeContent(4);
    auto& files = tt::FileUtils::instance();
    EXPECT_NE(files.fullPathForFilename(ui::kBack), "");
    EXPECT_NE(files.fullPathForFilename(ui::kPopupBackground), "");
    EXPECT_NE(files.fullPathForFilename(tt::format(ui::kHomeIconPattern, 22)), "");
    const catalogue::Theme& animals = catalogue::theme(4);
    for (int n = 1; n <= animals.itemCount(); ++n) {
        EXPECT_NE(files.fullPathForFilename(animals.bigPictureOf(n)), "") << n;
        EXPECT_NE(files.fullPathForFilename(animals.infoPictureOf(n)), "") << n;
        EXPECT_NE(files.fullPathForFilename(animals.soundOf(n)), "") << n;
    }
    EXPECT_EQ(files.fullPathForFilename(ui::kBackground), "") << "only written on request";
}

}  // namespace scene_test

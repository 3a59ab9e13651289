// The shape rule for any window and the quarter turn of a scene laid out
// sideways: geometry first, then what the director and the renderer make of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_test_support.h"
#include "tt/presentation.h"

namespace {

using namespace tt;
using tt_test::EngineTest;

// The upright 3:4 area the scenes are laid out in. The expected numbers in this file are worked
// out from it.
constexpr Size kDesign(768, 1024);

// Compares each axis to within a hundredth. A failure is reported at these lines and not at the
// caller's, so the label has to tell which point was wrong.
void expectNear(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-2) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-2) << what;
}

// A frame wider than high, with the expected scale and the columns the design area takes. The
// scale is frameH / 1024, areaW is 768 times that, and areaX is half of what is left: for 1024 x
// 768 that is 0.75, 576 and (1024 - 576) / 2 = 224.
struct WideCase {
    const char* name;
    float frameW, frameH;
    float scale, areaX, areaW;
};

class WideFrame : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideFrame, ShowsTheWholeDesignAreaCentredBetweenBandsThatReachNothing) {
    const WideCase& c = GetParam();
    // NO_BORDER alone would crop the design area to fill the width. On a wide frame without the
    // sideways hint the whole height must be shown instead.
    const Presentation p = makePresentation(Size(c.frameW, c.frameH), kDesign, ResolutionPolicy::NO_BORDER, false);
    EXPECT_FALSE(p.turned);
    EXPECT_TRUE(p.bands);
    EXPECT_NEAR(p.scaleX, c.scale, 1e-5);
    EXPECT_EQ(p.visibleSize(kDesign), kDesign);  // the layout sees the whole design area
    EXPECT_NEAR(p.designArea.minX(), c.areaX, 1e-2);
    EXPECT_NEAR(p.designArea.size.width, c.areaW, 1e-2);
    EXPECT_NEAR(p.designArea.minY(), 0, 1e-3);
    EXPECT_NEAR(p.designArea.size.height, c.frameH, 1e-2);
    // Design y grows upwards and pixel y downwards, so the design's origin lands on the bottom row
    // of the frame.
    expectNear(p.designToPixels(Vec2(0, 0)), Vec2(c.areaX, c.frameH), "lower left");
    expectNear(p.designToPixels(Vec2(768, 1024)), Vec2(c.areaX + c.areaW, 0), "upper right");
    expectNear(p.pixelsToDesign(Vec2(c.frameW / 2, c.frameH / 2)), Vec2(384, 512), "centre");
    const float middle = c.frameH / 2;
    EXPECT_FALSE(p.shows(Vec2(0, middle)));
    // One pixel to either side of the edge is tested, not the edge itself, which may fall between
    // pixels: 96.5 in the barelyWide case.
    EXPECT_FALSE(p.shows(Vec2(c.areaX - 1, middle)));
    EXPECT_TRUE(p.shows(Vec2(c.areaX + 1, middle)));
    EXPECT_TRUE(p.shows(Vec2(c.areaX + c.areaW - 1, middle)));
    EXPECT_FALSE(p.shows(Vec2(c.areaX + c.areaW + 1, middle)));
    EXPECT_FALSE(p.shows(Vec2(c.frameW - 1, middle)));
}

// The netbook's scale is 600 / 1024, giving a width of 450 and bands of 287. The frame of 769 x
// 768 is a single pixel wider than square and must already get bands.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WideFrame,
    ::testing::Values(WideCase{"desktop4x3", 1024, 768, 0.75f, 224, 576},
                      WideCase{"netbook", 1024, 600, 600.0f / 1024, 287, 450},
                      WideCase{"large4x3", 2048, 1536, 1.5f, 448, 1152},
                      WideCase{"barelyWide", 769, 768, 0.75f, 96.5f, 576}),
    [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

// Covers the shapes between the two banded kinds, from 9:16 up to the square. Both limits belong
// here: 1080 x 1920 is exactly 9:16, and 1024 x 1024 is not yet wide.
TEST(Presentation, PortraitAndSquareFramesKeepTheNoBorderCoverWithOrWithoutTheSidewaysHint) {
    const Size frames[] = {{768, 1024}, {1080, 1920}, {1200, 1920}, {1024, 1024}, {600, 1024}};
    for (Size frame : frames) {
        for (bool sideways : {false, true}) {
            SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                         (sideways ? " sideways" : ""));
            const Presentation p = makePresentation(frame, kDesign, ResolutionPolicy::NO_BORDER, sideways);
            EXPECT_FALSE(p.turned);
            EXPECT_FALSE(p.bands);
            // Covering takes the larger ratio. For 1080 x 1920 these are 1.406 and 1.875, so the
            // height decides and the sides are cropped; for the square they are 1.333 and 1, so
            // the width decides.
            EXPECT_FLOAT_EQ(p.scaleX, std::max(frame.width / 768, frame.height / 1024));
            EXPECT_TRUE(p.shows(Vec2(0, 0)));
            EXPECT_EQ(p.designArea.size, frame);  // covered, nothing left over
        }
    }
}

// Narrower than 9:16: what a 9:16 frame shows (the middle 576 x 1024), as wide
// as the frame, between bands above and below that reach nothing.
struct TallCase {
    // The scale is frameW / 576, areaH is 1024 times that, and areaY is half of the remaining
    // height. For 1080 x 2400 that gives 1.875, 1920 and (2400 - 1920) / 2 = 240.
    const char* name;
    float frameW, frameH;
    bool sideways;  // the hint changes nothing on a portrait frame
    float scale, areaY, areaH;
};

class TallFrame : public ::testing::TestWithParam<TallCase> {};

// The counterpart of the wide frames, with the bands above and below. Here the layout sees less
// than the design area, since its sides stay cropped.
TEST_P(TallFrame, ShowsTheNineBySixteenAreaAcrossTheWidthBetweenBands) {
    const TallCase& c = GetParam();
    const Presentation p = makePresentation(Size(c.frameW, c.frameH), kDesign, ResolutionPolicy::NO_BORDER, c.sideways);
    EXPECT_FALSE(p.turned);
    EXPECT_TRUE(p.bands);
    EXPECT_NEAR(p.scaleX, c.scale, 1e-5);
    EXPECT_EQ(p.visibleSize(kDesign), Size(576, 1024));  // the layout sees the 9:16 area
    EXPECT_NEAR(p.designArea.minX(), 0, 1e-3);
    EXPECT_NEAR(p.designArea.size.width, c.frameW, 1e-2);
    EXPECT_NEAR(p.designArea.minY(), c.areaY, 1e-2);
    EXPECT_NEAR(p.designArea.size.height, c.areaH, 1e-2);
    // The 9:16 area's corners at the frame's sides and the bands' edges.
    expectNear(p.designToPixels(Vec2(96, 0)), Vec2(0, c.areaY + c.areaH), "lower left");
    expectNear(p.designToPixels(Vec2(672, 1024)), Vec2(c.frameW, c.areaY), "upper right");
    expectNear(p.pixelsToDesign(Vec2(c.frameW / 2, c.frameH / 2)), Vec2(384, 512), "centre");
    const float middle = c.frameW / 2;
    EXPECT_FALSE(p.shows(Vec2(middle, 0)));
    EXPECT_FALSE(p.shows(Vec2(middle, c.areaY - 1)));
    EXPECT_TRUE(p.shows(Vec2(middle, c.areaY + 1)));
    // Both side columns belong to the picture at mid height, since the area spans the full width.
    EXPECT_TRUE(p.shows(Vec2(0, c.frameH / 2)));
    EXPECT_TRUE(p.shows(Vec2(c.frameW - 1, c.frameH / 2)));
    EXPECT_TRUE(p.shows(Vec2(middle, c.areaY + c.areaH - 1)));
    EXPECT_FALSE(p.shows(Vec2(middle, c.areaY + c.areaH + 1)));
    EXPECT_FALSE(p.shows(Vec2(middle, c.frameH - 1)));
}

// The 576 x 1040 frame is 16 pixels higher than 9:16, which makes two bands of 8 at a scale of 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TallFrame,
    ::testing::Values(TallCase{"phone412x915", 412, 915, false, 412.0f / 576, 91.28f, 732.44f},
                      TallCase{"phone393x851", 393, 851, false, 393.0f / 576, 76.17f, 698.67f},
                      TallCase{"phone1080x2400", 1080, 2400, false, 1.875f, 240, 1920},
                      TallCase{"sidewaysHintOnAPortraitFrame", 1080, 2400, true, 1.875f, 240, 1920},
                      TallCase{"justNarrower", 576, 1040, false, 1.0f, 8, 1024}),
    [](const ::testing::TestParamInfo<TallCase>& info) { return std::string(info.param.name); });

TEST(Presentation, ASidewaysSceneOnAFrameWiderThanSixteenByNineHasBandsAtTheSides) {
    // The turned frame (412 x 915) is narrower than 9:16: bands, at the screen's left and right.
    const Presentation p = makePresentation(Size(915, 412), kDesign, ResolutionPolicy::NO_BORDER, true);
    // The design area is given in screen pixels after the turn. Its long side, 1024 * 412 / 576 =
    // 732.44, therefore appears as the width, and (915 - 732.44) / 2 = 91.28 is left on each side.
    EXPECT_TRUE(p.turned);
    EXPECT_TRUE(p.bands);
    EXPECT_NEAR(p.scaleX, 412.0f / 576, 1e-5);
    EXPECT_NEAR(p.designArea.minX(), 91.28f, 1e-2);
    EXPECT_NEAR(p.designArea.size.width, 732.44f, 1e-2);
    EXPECT_NEAR(p.designArea.size.height, 412, 1e-2);
    expectNear(p.designToPixels(Vec2(384, 512)), Vec2(457.5f, 206), "centre");
    EXPECT_FALSE(p.shows(Vec2(10, 206)));
    EXPECT_TRUE(p.shows(Vec2(457, 206)));
    // The right band starts at 91.28 + 732.44 = 823.72, so 905 lies inside it.
    EXPECT_FALSE(p.shows(Vec2(905, 206)));
}

// A wide frame shown with the sideways hint. The scale is the larger of frameW / 1024 and frameH /
// 768, because the design's height runs along the screen's width.
struct TurnCase {
    const char* name;
    float frameW, frameH;
    float scale;
};

class SidewaysScene : public ::testing::TestWithParam<TurnCase> {};

// These frames are no wider than 16:9, so the turned area covers them without bands.
TEST_P(SidewaysScene, IsTurnedAQuarterClockwiseAndCoversTheWideFrame) {
    const TurnCase& c = GetParam();
    const Presentation p = makePresentation(Size(c.frameW, c.frameH), kDesign, ResolutionPolicy::NO_BORDER, true);
    EXPECT_TRUE(p.turned);
    EXPECT_FALSE(p.bands);
    EXPECT_NEAR(p.scaleX, c.scale, 1e-5);
    EXPECT_EQ(p.designArea.size, Size(c.frameW, c.frameH));
    expectNear(p.designToPixels(Vec2(384, 512)), Vec2(c.frameW / 2, c.frameH / 2), "centre");
    // What points left in the design area (the top of a picture turned by 270)
    // points up on the screen, and the design's right points down.
    const Vec2 centre = p.designToPixels(Vec2(384, 512));
    // Two points 10 units to either side of the centre show the direction of the turn. A turn the
    // other way would keep x as well but swap the two comparisons of y.
    const Vec2 left = p.designToPixels(Vec2(374, 512));
    const Vec2 right = p.designToPixels(Vec2(394, 512));
    EXPECT_NEAR(left.x, centre.x, 1e-3);
    EXPECT_LT(left.y, centre.y);
    EXPECT_GT(right.y, centre.y);
    // The design's upper edge lies along the right of the screen.
    EXPECT_GT(p.designToPixels(Vec2(384, 1000)).x, centre.x);
    // Points near the corners and inside must come back from design coordinates to the same pixel,
    // so touches and drawing agree across the whole frame.
    for (Vec2 pixels : {Vec2(0, 0), Vec2(c.frameW - 1, 3), Vec2(17, c.frameH - 2), Vec2(c.frameW / 3, c.frameH / 5)}) {
        EXPECT_TRUE(p.shows(pixels));
        expectNear(p.designToPixels(p.pixelsToDesign(pixels)), pixels, "round trip");
    }
}

// At 1920 x 1080 the scale is 1920 / 1024 = 1.875, and the design's width becomes 1440 pixels in a
// height of 1080. On the netbook 768 pixels meet a height of 600.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SidewaysScene,
    ::testing::Values(TurnCase{"desktop4x3", 1024, 768, 1.0f},  // exactly the turned design area
                      TurnCase{"wide16x9", 1920, 1080, 1.875f},  // cover: the turned width cropped
                      TurnCase{"netbook", 1024, 600, 1.0f}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// At a scale of 1 the turn simply swaps the axes: design (x, y) lands on pixel (y, x). The corners
// fix this exactly, where the cases above check the centre and directions.
TEST(Presentation, TurnedCornersLandWhereATurnedPhoneShowsThem) {
    const Presentation p = makePresentation(Size(1024, 768), kDesign, ResolutionPolicy::NO_BORDER, true);
    expectNear(p.designToPixels(Vec2(0, 0)), Vec2(0, 0), "design lower left at the top left");
    expectNear(p.designToPixels(Vec2(0, 1024)), Vec2(1024, 0), "design upper left at the top right");
    expectNear(p.designToPixels(Vec2(768, 0)), Vec2(0, 768), "design lower right at the bottom left");
    expectNear(p.pixelsToDesign(Vec2(1024, 768)), Vec2(768, 1024), "bottom right is the design's upper right");
}

TEST(Presentation, AnEmptyFrameMapsWithoutDividingByZero) {
    // A frame of 0 x 0 is not wider than high, so even with the sideways hint it is not turned.
    const Presentation p = makePresentation(Size(0, 0), kDesign, ResolutionPolicy::NO_BORDER, true);
    EXPECT_FALSE(p.turned);
    EXPECT_EQ(p.visibleSize(kDesign), kDesign);
    const Vec2 d = p.pixelsToDesign(Vec2(5, 5));
    // No particular point is required. A division by a scale of zero would give infinity or NaN
    // here and fail the check.
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
}

// --- The director keeps the view's presentation in step with the running scene.

class PresentedScene : public EngineTest {};

// The view is installed first and the scene follows, so it is the scene change that has to update
// the presentation. The next test takes the opposite order.
TEST_F(PresentedScene, TheViewTurnsForASidewaysSceneAndBackForTheNext) {
    auto view = make<View>("t", Size(1024, 768));
    view->setDesignResolutionSize(768, 1024, ResolutionPolicy::NO_BORDER);
    director().setView(view);
    auto show = Scene::create();
    show->setLaidOutSideways(true);
    director().runWithScene(show);
    EXPECT_TRUE(view->presentation().turned);
    // The same swap of axes as for the corners above: pixel (1024, 0) becomes design (0, 1024).
    expectNear(view->pixelsToDesign(Vec2(1024, 0)), Vec2(0, 1024), "a touch at the top right");
    // Upright, this pixel would lie in the left band, which is 224 wide. After the next scene has
    // taken over, the same pixel must no longer be shown.
    EXPECT_TRUE(view->showsPixel(Vec2(2, 384)));  // no bands: the whole screen is the show
    // The layout still sees the upright design area.
    EXPECT_EQ(director().getVisibleSize(), Size(768, 1024));
    // The new scene does not ask for the turn, so it must not inherit it from the one before.
    director().replaceScene(Scene::create());
    EXPECT_FALSE(view->presentation().turned);
    EXPECT_FALSE(view->showsPixel(Vec2(2, 384)));
    expectNear(view->pixelsToDesign(Vec2(512, 384)), Vec2(384, 512), "centre");
}

// No scene change follows the installation here, so setView itself has to take the running scene's
// wish into account.
TEST_F(PresentedScene, AViewInstalledWhileASidewaysSceneRunsIsTurnedAtOnce) {
    auto show = Scene::create();
    show->setLaidOutSideways(true);
    director().runWithScene(show);
    auto view = make<View>("t", Size(1024, 768));
    director().setView(view);
    EXPECT_TRUE(view->presentation().turned);
}

// --- Drawing: the side bands, the turn and the clear the first picture covers.

class PresentedDrawing : public EngineTest {
protected:
    // Gives the fake device and the view the same size, so that the recorded vertices and clips
    // can be compared with the view's pixel positions. The tests call it before they build their
    // scene.
    tt_test::FakeDevice& frame(int w, int h) {
        auto& device = useDevice();
        device.width = w;
        device.height = h;
        auto view = make<View>("t", Size(static_cast<float>(w), static_cast<float>(h)));
        view->setDesignResolutionSize(768, 1024, ResolutionPolicy::NO_BORDER);
        director().setView(view);
        return device;
    }
    // Adds a picture of exactly the design area's size, centred in it. Whether its pixels are
    // opaque is told to the device, while the opacity belongs to the sprite: a frame may count as
    // covered when both hold.
    Ptr<Sprite> background(const Ptr<Layer>& layer, bool opaque, uint8_t opacity = 255) {
        addImage("bg.png", 768, 1024);
        if (opaque) useDevice().opaqueImages.insert("bg.png");
        auto bg = Sprite::create("bg.png");
        bg->setPosition(384, 512);
        bg->setOpacity(opacity);
        layer->addChild(bg);
        return bg;
    }
};

struct Bounds {
    float minX, minY, maxX, maxY;
};

// The box around a draw's vertices. It starts from the first one, so the list must not be empty.
Bounds boundsOf(const std::vector<Vertex>& v) {
    Bounds b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (const Vertex& p : v) {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

TEST_F(PresentedDrawing, SideBandsContinueTheBackgroundDimmedAndEnlarged) {
    auto& device = frame(1024, 768);
    auto layer = runSceneWithLayer();
    background(layer, true);
    director().drawScene();
    // The scene holds one sprite; the second draw is the backdrop that fills the bands. It must
    // come first, or it would lie over the picture.
    ASSERT_EQ(device.draws.size(), 2u);
    const auto& backdrop = device.draws[0];
    const auto& picture = device.draws[1];
    EXPECT_EQ(backdrop.texture, picture.texture);
    const Bounds b = boundsOf(backdrop.vertices);
    // Half a pixel of slack on each side; the backdrop may also reach beyond the frame.
    EXPECT_LE(b.minX, 0.5f);
    EXPECT_GE(b.maxX, 1023.5f);
    EXPECT_LE(b.minY, 0.5f);
    EXPECT_GE(b.maxY, 767.5f);
    // The dimming darkens the colour and leaves alpha at 255. Made translucent instead, the
    // backdrop could not stand in for the clear.
    EXPECT_LT(backdrop.vertices[0].color.r, 255);
    EXPECT_EQ(backdrop.vertices[0].color.a, 255);
    const Bounds shown = boundsOf(picture.vertices);
    // The picture itself keeps to the design area, 224 to 224 + 576 = 800, in its full colour.
    EXPECT_NEAR(shown.minX, 224, 1e-3);
    EXPECT_NEAR(shown.maxX, 800, 1e-3);
    EXPECT_EQ(picture.vertices[0].color, Color4B(255, 255, 255, 255));
    // The opaque backdrop covers the frame: nothing needs clearing under it.
    EXPECT_EQ(device.coveredFrames, 1);
    EXPECT_EQ(device.clearedFrames, 0);
    // The scene itself (a rain drifting sideways, say) stays within the design area.
    ASSERT_EQ(device.clips.size(), 1u);
    // Left, top, width and height in pixels. There is a single clip for two draws, since the
    // backdrop has to reach outside this area.
    EXPECT_EQ(device.clips[0], (std::array<int, 4>{224, 0, 576, 768}));
    // The depth has to be back at zero when the frame ends, or the clip would also cut what is
    // drawn next.
    EXPECT_EQ(device.clipDepth, 0);
}

TEST_F(PresentedDrawing, BandsAboveAndBelowATallFrameContinueTheBackgroundDimmed) {
    auto& device = frame(1080, 2400);
    auto layer = runSceneWithLayer();
    background(layer, true);
    director().drawScene();
    ASSERT_EQ(device.draws.size(), 2u);
    const Bounds b = boundsOf(device.draws[0].vertices);
    EXPECT_LE(b.minX, 0.5f);
    EXPECT_GE(b.maxX, 1079.5f);
    EXPECT_LE(b.minY, 0.5f);
    EXPECT_GE(b.maxY, 2399.5f);
    EXPECT_LT(device.draws[0].vertices[0].color.r, 255);
    // The area between the bands runs from 240 to 240 + 1920 = 2160.
    const Bounds shown = boundsOf(device.draws[1].vertices);
    EXPECT_NEAR(shown.minY, 240, 1e-3);
    EXPECT_NEAR(shown.maxY, 2160, 1e-3);
    // At a scale of 1.875 the picture is 768 * 1.875 = 1440 wide in a frame of 1080, so 180 pixels
    // hang over on each side.
    EXPECT_NEAR(shown.minX, -180, 1e-3);  // the design area's sides cropped as at 9:16
    EXPECT_EQ(device.coveredFrames, 1);
    ASSERT_EQ(device.clips.size(), 1u);
    EXPECT_EQ(device.clips[0], (std::array<int, 4>{0, 240, 1080, 1920}));
    EXPECT_EQ(device.clipDepth, 0);
}

// A patch of 100 x 100 cannot serve as a backdrop, although it is opaque. The single draw shows
// that none was made, and the bands then depend on the clear.
TEST_F(PresentedDrawing, ASceneWithoutAFullPictureFirstLeavesTheBandsCleared) {
    auto& device = frame(1024, 768);
    auto layer = runSceneWithLayer();
    auto patch = LayerColor::create(Color4B(10, 20, 30, 255), 100, 100);
    layer->addChild(patch);
    director().drawScene();
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.clearedFrames, 1);
}

// What the first picture is like, and whether the frame may then be started without a clear.
struct ClearCase {
    const char* name;
    bool opaqueTexture;
    uint8_t opacity;
    float scale;  // of the background sprite
    bool covered;
};

class FirstPicture : public PresentedDrawing, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(FirstPicture, SkipsTheClearOnlyWhenItCoversTheFrameOpaquely) {
    const ClearCase& c = GetParam();
    // This frame has the design area's own size, so there are no bands and no backdrop. The two
    // draws expected below are the background and the icon.
    auto& device = frame(768, 1024);
    auto layer = runSceneWithLayer();
    background(layer, c.opaqueTexture, c.opacity)->setScale(c.scale);
    auto icon = LayerColor::create(Color4B(1, 2, 3, 255), 10, 10);
    layer->addChild(icon);
    director().drawScene();
    EXPECT_EQ(device.draws.size(), 2u);
    // A frame is started in one of two ways, so exactly one of these counters goes up.
    EXPECT_EQ(device.coveredFrames, c.covered ? 1 : 0);
    EXPECT_EQ(device.clearedFrames, c.covered ? 0 : 1);
}

// Each of the last three cases breaks one condition alone: opaque pixels, full opacity, full size.
// At a scale of 0.9 the picture is about 691 x 922 and leaves a border of some 38 pixels at the
// sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPicture,
    ::testing::Values(ClearCase{"opaqueFullScreen", true, 255, 1, true},
                      ClearCase{"opaqueEnlarged", true, 255, 1.2f, true},
                      ClearCase{"transparentPixels", false, 255, 1, false},
                      ClearCase{"fadedSprite", true, 200, 1, false},
                      ClearCase{"smallerThanTheScreen", true, 255, 0.9f, false}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

// The sprite's 270 degrees and the view's quarter turn add up to a full circle, so the picture
// must end upright.
TEST_F(PresentedDrawing, ASidewaysPictureIsDrawnUprightOnAWideFrame) {
    auto& device = frame(1024, 768);
    auto scene = Scene::create();
    scene->setLaidOutSideways(true);
    auto layer = Layer::create();
    scene->addChild(layer);
    director().runWithScene(scene);
    addImage("picture.png", 400, 300);
    auto picture = Sprite::create("picture.png");
    picture->setPosition(384, 512);
    picture->setRotation(270);
    layer->addChild(picture);
    director().drawScene();
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& v = device.draws[0].vertices;
    const Bounds b = boundsOf(v);
    // Upright and unscaled: 400 wide, 300 high, centred on the screen.
    EXPECT_NEAR(b.maxX - b.minX, 400, 1e-2);
    EXPECT_NEAR(b.maxY - b.minY, 300, 1e-2);
    EXPECT_NEAR((b.minX + b.maxX) / 2, 512, 1e-2);
    EXPECT_NEAR((b.minY + b.maxY) / 2, 384, 1e-2);
    // The box alone would look the same for a picture standing on its head, so the texture
    // coordinates are checked corner by corner.
    for (const Vertex& corner : v) {
        // The picture's top left (u 0, v 0) at the screen quad's top left, and so on.
        EXPECT_NEAR(corner.x, corner.u == 0 ? b.minX : b.maxX, 1e-2);
        EXPECT_NEAR(corner.y, corner.v == 0 ? b.minY : b.maxY, 1e-2);
    }
}

}  // namespace

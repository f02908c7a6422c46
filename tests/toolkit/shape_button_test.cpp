// Shape buttons: creation and refusals, the body, press overlay and shine, the stored press
// colour, caption and icon places, the picture (replaced only when its name changes, mirrored, from
// another folder, and a file that cannot be read), the looks, events and toggle groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/button.h"
#include "toolkit/shape_button.h"

namespace kx::testing {
namespace {

// Drives shape buttons through the toolkit and checks what they draw, store and report. Tests hand
// a property record to shape(), which fills in missing keys and returns the new button, or null
// when the toolkit refuses. Expectations then read the button's parts, its child order and its
// Props, while step() and tap() send touches and let a frame pass before the result is looked at.
// Parts are placed in the button's own coordinates, so the middle of the default button is (60,
// 40) there but (160, 240) for a touch. Buttons alive together need different names.
class ShapeButtonTest : public ToolkitFixture {
 protected:
  // A shape button at (100, 200), 120 × 80 unless the record says otherwise.
  std::shared_ptr<ShapeButton> shape(PropsPtr props) {
    // Adds a default just where the key is absent, so a test's own width, theme or name wins. The
    // caller's record itself is changed, which is why props must not be null here.
    for (auto [key, value] : {std::pair<const char*, Value>{"name", "S"}, {"x", 100}, {"y", 200}, {"width", 120},
                              {"height", 80}, {"theme", "theme_1"}})
      if (!props->has(key)) props->set(key, value);
    return std::dynamic_pointer_cast<ShapeButton>(gui_->NewShapeButton(props));
  }
  const Theme& th() const { return *gui_->theme("theme_1"); }
  void step(TouchPhase phase, double x, double y) {
    touch(phase, x, y);
    frames(1);
  }
  void tap(const Widget& w) {
    const double x = w.x + w.Shape.W() / 2, y = w.y + w.Shape.H() / 2;
    step(TouchPhase::began, x, y);
    step(TouchPhase::ended, x, y);
  }
  // The press overlay is shown by its opacity: hidden, it still takes the button's touches.
  static bool shown(const ShapeButton& s) { return s.PressOverlay->isVisible && s.PressOverlay->alpha == 1; }
  static PropsPtr body() {
    return makeProps({{"border", Value::List{"normal", 6, 1, 0.12, 0.12, 0.0, 0.4, 0.72, 0.72, 0.72, 0.6}}});
  }
};

// [SECTION] Creating

TEST_F(ShapeButtonTest, NewShapeButtonBuildsItsPartsInOrder) {
  auto s = shape(body());
  ASSERT_TRUE(s);
  EXPECT_TRUE(printed("--> Widgets.NewShapeButton(): Created new shape button 'S'."));
  EXPECT_EQ(s->typ, TYPE_SHAPEBUTTON);
  EXPECT_EQ(gui_->GetHandle("S"), s);
  // The record gives no limits, so these must have been written into Props by the constructor.
  for (auto [key, value] : {std::pair{"minW", 16.0}, {"minH", 16.0}, {"maxW", 9999.0}, {"maxH", 9999.0}})
    EXPECT_DOUBLE_EQ(s->Props->num(key), value) << key;
  EXPECT_DOUBLE_EQ(s->Shape.W(), 120);
  EXPECT_DOUBLE_EQ(s->Shape.H(), 80);

  ASSERT_EQ(s->numChildren(), 4u);  // no picture without `image`
  EXPECT_EQ(s->childAt(ShapeButton::kPress), s->PressGroup);
  EXPECT_EQ(s->childAt(ShapeButton::kCaption), s->Caption);
  EXPECT_EQ(s->childAt(ShapeButton::kIcon), s->Icon);
  EXPECT_FALSE(s->Picture);
  // The border is the body: one rounded rectangle of the button's size.
  auto border = std::dynamic_pointer_cast<Group>(s->childAt(ShapeButton::kBorder));
  ASSERT_TRUE(border);
  ASSERT_EQ(border->numChildren(), 1u);
  EXPECT_DOUBLE_EQ(border->childAt(0)->width(), 120);
  EXPECT_DOUBLE_EQ(border->childAt(0)->height(), 80);

  // The press group: the overlay 4 units inside, and with a body the shine over the upper half.
  ASSERT_EQ(s->PressGroup->numChildren(), 2u);
  struct Piece {
    ShapePtr shape;
    double h;
  };
  // With an inset of 4 on each side the width is 120 - 2 × 4 = 112 and the overlay's height 80 - 2
  // × 4 = 72. The shine takes half the button's height less the same inset, 40 - 2 × 4 = 32, so it
  // ends at y 36, above the middle.
  for (const Piece& p : {Piece{s->PressOverlay, 72}, Piece{s->Shine, 32}}) {
    ASSERT_TRUE(p.shape);
    EXPECT_DOUBLE_EQ(p.shape->x, 4);
    EXPECT_DOUBLE_EQ(p.shape->y, 4);
    EXPECT_DOUBLE_EQ(p.shape->width(), 112);
    EXPECT_DOUBLE_EQ(p.shape->height(), p.h);
    EXPECT_DOUBLE_EQ(p.shape->cornerRadius(), 4);
    EXPECT_DOUBLE_EQ(p.shape->strokeWidth(), 0);
  }
  const auto& shine = std::get<SolidFill>(s->Shine->fill()).color;
  EXPECT_FLOAT_EQ(shine.r, 1);
  EXPECT_FLOAT_EQ(shine.a, 0.125f);
  EXPECT_FALSE(shown(*s));
  EXPECT_FALSE(s->Icon->isVisible);
}

TEST_F(ShapeButtonTest, RefusedWithAnUnknownThemeOrATakenName) {
  // The returned handle is dropped at once; the name 'S' stays taken because the toolkit keeps the
  // widget itself.
  ASSERT_TRUE(shape(makeProps()));
  struct Case {
    PropsPtr props;
    const char* message;
  } cases[] = {
      {makeProps({{"name", "T"}, {"theme", "nope"}}), "!!! WIDGET ERROR: NewShapeButton(): Invalid theme specified."},
      {makeProps({{"name", "S"}}),
       "!!! WIDGET ERROR: NewShapeButton(): Widget name 'S' is already in use. Try a unique one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Taken afresh before each attempt: a refusal must not leave a half-made widget registered.
    const size_t widgets = gui_->Widgets.size();
    EXPECT_FALSE(shape(c.props));
    EXPECT_TRUE(printed(c.message));
    EXPECT_EQ(gui_->Widgets.size(), widgets);
  }
  // Called directly, because shape() would dereference the null record while filling in defaults.
  EXPECT_FALSE(gui_->NewShapeButton(nullptr));
}

TEST_F(ShapeButtonTest, WithoutABodyThereIsNoShine) {
  auto s = shape(makeProps());
  ASSERT_TRUE(s);
  // The border group exists even with nothing to draw, which keeps the child positions kPress,
  // kCaption and kIcon the same with and without a body.
  EXPECT_EQ(std::dynamic_pointer_cast<Group>(s->childAt(ShapeButton::kBorder))->numChildren(), 0u);
  ASSERT_EQ(s->PressGroup->numChildren(), 1u);
  EXPECT_EQ(s->PressGroup->childAt(0), s->PressOverlay);
  EXPECT_FALSE(s->Shine);
}

TEST_F(ShapeButtonTest, ThePressColourIsStoredWithAnOpacityAndDrawnAtMostOpaque) {
  struct Case {
    Value given;
    Value::List stored;
    // The stored opacity may exceed 1: a colour of three numbers gets 100 appended, which is drawn
    // as 1, while a given 0.25 is stored and drawn unchanged.
    float drawnAlpha;
  } cases[] = {
      {Value(), {0.0, 0.0, 0.0, 100.0}, 1},
      {Value::List{1.0, 0.5, 0.0}, {1.0, 0.5, 0.0, 100.0}, 1},
      {Value::List{1.0, 1.0, 1.0, 0.25}, {1.0, 1.0, 1.0, 0.25}, 0.25f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    auto p = makeProps({{"name", "S" + std::to_string(n++)}});
    if (!c.given.isNone()) p->set("pressColor", c.given);
    auto s = shape(p);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get("pressColor"), Value(c.stored));
    const Color drawn = std::get<SolidFill>(s->PressOverlay->fill()).color;
    EXPECT_FLOAT_EQ(drawn.r, float(c.stored[0].asNumber()));
    EXPECT_FLOAT_EQ(drawn.g, float(c.stored[1].asNumber()));
    EXPECT_FLOAT_EQ(drawn.a, c.drawnAlpha);
  }
}

// [SECTION] Caption and icon

TEST_F(ShapeButtonTest, AnIconWithoutACaptionFillsTheButton) {
  auto s = shape(makeProps({{"icon", 5}}));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Icon->isVisible);
  EXPECT_EQ(s->Icon->getFrame(), 5);
  // The drawn size is the frame's own size times its scale. It leaves 4 units free on each side:
  // 120 - 8 = 112 by 80 - 8 = 72, centred on (60, 40).
  EXPECT_DOUBLE_EQ(s->Icon->width() * s->Icon->xScale, 112);
  EXPECT_DOUBLE_EQ(s->Icon->height() * s->Icon->yScale, 72);
  EXPECT_DOUBLE_EQ(s->Icon->x, 60);
  EXPECT_DOUBLE_EQ(s->Icon->y, 40);
}

TEST_F(ShapeButtonTest, CaptionAndIconPlacesForEachAlignment) {
  // The lambdas below get `half` as s, so 2 * s is one whole icon and the 4 is the gap between
  // icon and caption. Centred, the two form one block: with s = 10 and cw = 40 the caption starts
  // at 40 + 10 + 2 = 52 and the icon's centre is 52 - 10 - 4 = 38. The icon spans 28 to 48, the
  // caption 52 to 92, leaving 28 free on both sides.
  const double m = th().MarginX, size = th().ButtonIconSize, half = size / 2;
  const double cy = 40 + th().WidgetTextYOffset;
  struct Case {
    const char* align;
    int icon;
    // Expected caption x and icon centre x, from the caption's shown width cw.
    double (*captionX)(double m, double s, double cw);
    double (*iconX)(double m, double s, double cw);
  } cases[] = {
      {"left", 0, [](double m, double, double) { return m; }, [](double m, double s, double) { return m + s; }},
      {"left", 3, [](double m, double s, double) { return m + 2 * s + 4; },
       [](double m, double s, double) { return m + s; }},
      {"center", 3, [](double, double s, double cw) { return (120 - cw) / 2 + s + 2; },
       [](double, double s, double cw) { return (120 - cw) / 2 + s + 2 - s - 4; }},
      {"right", 3, [](double m, double s, double cw) { return 120 - m - cw - 2 * s - 4; },
       [](double m, double s, double) { return 120 - s - m; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align + std::to_string(c.icon));
    auto s = shape(makeProps({{"name", "S" + std::to_string(n++)}, {"caption", "GO"}, {"icon", c.icon},
                              {"textAlign", c.align}}));
    ASSERT_TRUE(s);
    // The caption is shown at half scale, so its width on the button is half of what the text
    // object reports.
    const double cw = s->Caption->width() * 0.5;
    EXPECT_EQ(s->Caption->text(), "GO");
    EXPECT_FALSE(s->Caption->style().embossed);
    EXPECT_DOUBLE_EQ(s->Caption->x, c.captionX(m, half, cw));
    EXPECT_DOUBLE_EQ(s->Caption->y, cy);
    EXPECT_DOUBLE_EQ(s->Icon->x, c.iconX(m, half, cw));
    EXPECT_DOUBLE_EQ(s->Icon->y, cy);
    // With icon 0 the icon is hidden but still placed and sized, so the position and size checks
    // hold for that case too.
    EXPECT_EQ(s->Icon->isVisible, c.icon > 0);
    EXPECT_DOUBLE_EQ(s->Icon->width() * s->Icon->xScale, size);
  }
}

TEST_F(ShapeButtonTest, AutoWidthFitsTheCaption_ALongCaptionIsCutInAFixedWidth) {
  auto fitted = shape(makeProps({{"name", "A"}, {"width", "auto"}, {"caption", "EASY"}}));
  ASSERT_TRUE(fitted);
  // The caption's shown width is rounded first, then the frame size and 4 more units are added: a
  // text object 101 wide gives round(50.5) = 51 plus these.
  EXPECT_DOUBLE_EQ(fitted->Shape.W(), std::round(fitted->Caption->width() * 0.5) + th().widgetFrameSize + 4);
  EXPECT_EQ(fitted->get("width"), Value("auto"));

  auto cut = shape(makeProps({{"name", "B"}, {"width", 60}, {"caption", "A CAPTION FAR TOO LONG"}}));
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->Caption->text().ends_with("..."));
  EXPECT_DOUBLE_EQ(cut->Shape.W(), 60);
}

// [SECTION] The picture

TEST_F(ShapeButtonTest, APictureFillsTheButton_ReplacedOnlyWhenItsNameChanges) {
  auto s = shape(makeProps({{"icon", 4}, {"image", "gfx/difficulty1.png"}}));
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Picture);
  EXPECT_EQ(s->childAt(ShapeButton::kPicture), s->Picture);  // on top of every other part
  EXPECT_TRUE(s->Picture->bitmap());
  EXPECT_DOUBLE_EQ(s->Picture->width(), 120);
  EXPECT_DOUBLE_EQ(s->Picture->height(), 80);
  EXPECT_DOUBLE_EQ(s->Picture->x, 60);
  EXPECT_DOUBLE_EQ(s->Picture->y, 40);
  EXPECT_FALSE(s->Icon->isVisible);
  EXPECT_EQ(s->pictureName(), "gfx/difficulty1.png");

  // Holding the old picture keeps its memory from being reused, so comparing pointers really tells
  // whether a new object was made, and removed() can be asked after the swap.
  const ImagePtr first = s->Picture;
  s->set("image", "gfx/difficulty1.png");
  s->set("width", 90);
  EXPECT_EQ(s->Picture, first);  // the same file is not loaded again
  EXPECT_DOUBLE_EQ(s->Picture->width(), 90);

  s->set("image", "gfx/difficulty2.png");
  ASSERT_TRUE(s->Picture);
  EXPECT_NE(s->Picture, first);
  EXPECT_TRUE(first->removed());
  // Four fixed parts plus one picture: the old one has left the button, not just been covered by
  // the new one.
  EXPECT_EQ(s->numChildren(), 5u);

  s->set("image", "");
  EXPECT_FALSE(s->Picture);
  EXPECT_EQ(s->numChildren(), 4u);
  EXPECT_TRUE(s->Icon->isVisible);
}

TEST_F(ShapeButtonTest, ThePictureIsMirroredByTheFlipKeys_AndReadFromBaseDir) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kx-shape-button-test";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(engine_->resourcePath("gfx/difficulty3.png"), dir / "level.png",
                             std::filesystem::copy_options::overwrite_existing);
  auto s = shape(makeProps(
      {{"image", "level.png"}, {"baseDir", dir.string()}, {"flipIconX", true}, {"flipIconY", true}}));
  ASSERT_TRUE(s && s->Picture);
  EXPECT_TRUE(s->Picture->bitmap());
  // A scale of -1 mirrors about the anchor. The picture is anchored at its middle, so it stays in
  // place, and its size is carried by width and height, not by the scale.
  EXPECT_DOUBLE_EQ(s->Picture->xScale, -1);
  EXPECT_DOUBLE_EQ(s->Picture->yScale, -1);
  std::filesystem::remove_all(dir);
}

TEST_F(ShapeButtonTest, APictureThatCannotBeReadLeavesAnEmptyButtonOfItsSize_WithOneLine) {
  std::vector<WidgetEvent> presses;
  ::testing::internal::CaptureStderr();
  auto s = shape(makeProps({{"image", "gfx/no_such_picture.png"},
                            {"onPress", Handler([&](const WidgetEvent& e) { presses.push_back(e); })}}));
  // Capturing ends before the first assertion, so a failed ASSERT cannot leave stderr redirected.
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s);
  size_t lines = 0;
  std::istringstream in(said);
  // The comparison yields 0 or 1, so this counts lines that mention the file, however often one
  // line names it.
  for (std::string line; std::getline(in, line);) lines += line.find("no_such_picture.png") != std::string::npos;
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_DOUBLE_EQ(s->Shape.W(), 120);
  EXPECT_DOUBLE_EQ(s->Shape.H(), 80);
  ASSERT_TRUE(s->Picture);
  EXPECT_FALSE(s->Picture->bitmap());
  // It still works as a button.
  tap(*s);
  EXPECT_EQ(presses.size(), 1u);
  frames(2);
}

// [SECTION] Looks, events and toggling

TEST_F(ShapeButtonTest, PressedShowsTheOverlayAndOffsetsEveryPart_ReleaseTellsTheCallersKeys) {
  std::vector<int> pressed, released;
  auto s = shape(makeProps({{"caption", "GO"},
                            {"icon", 2},
                            {"image", "gfx/difficulty1.png"},
                            {"myValue", 3},
                            {"onPress", Handler([&](const WidgetEvent& e) { pressed.push_back(int(e.Props->num("myValue"))); })},
                            {"onRelease", Handler([&](const WidgetEvent& e) { released.push_back(int(e.Props->num("myValue"))); })}}));
  ASSERT_TRUE(s);
  const double cx = s->Caption->x, cy = s->Caption->y, ix = s->Icon->x, px = s->Picture->x, py = s->Picture->y;
  step(TouchPhase::began, 160, 240);
  EXPECT_EQ(pressed, std::vector<int>{3});
  EXPECT_TRUE(shown(*s));
  EXPECT_DOUBLE_EQ(s->Caption->x, cx + 1);
  EXPECT_DOUBLE_EQ(s->Caption->y, cy + 1);
  EXPECT_DOUBLE_EQ(s->Icon->x, ix + 1);
  EXPECT_DOUBLE_EQ(s->Picture->x, px + 1);
  EXPECT_DOUBLE_EQ(s->Picture->y, py + 1);
  // Dragged off: the released look; back on: pressed again.
  step(TouchPhase::moved, 160, 500);
  EXPECT_FALSE(shown(*s));
  EXPECT_DOUBLE_EQ(s->Caption->x, cx);
  step(TouchPhase::moved, 160, 240);
  EXPECT_TRUE(shown(*s));
  step(TouchPhase::ended, 160, 240);
  // Exactly one entry: leaving the button and coming back during the touch reported no release.
  EXPECT_EQ(released, std::vector<int>{3});
  EXPECT_FALSE(shown(*s));
  EXPECT_DOUBLE_EQ(s->Picture->x, px);

  s->set("disableOffset", true);
  step(TouchPhase::began, 160, 240);
  EXPECT_TRUE(shown(*s));
  EXPECT_DOUBLE_EQ(s->Caption->x, cx);
  step(TouchPhase::ended, 160, 240);
}

TEST_F(ShapeButtonTest, AToggleGroupOfShapeButtonsLeavesPushButtonsAlone) {
  std::vector<std::shared_ptr<ShapeButton>> shapes;
  // At x 0, 100 and 200 with a width of 120, neighbours overlap by 20. The taps go to the middles,
  // 60 and 260, which lie on one button each.
  for (int i = 0; i < 3; ++i) {
    shapes.push_back(shape(makeProps({{"name", "S" + std::to_string(i)}, {"x", 100 * i}, {"y", 100},
                                      {"toggleButton", true}, {"toggleGroup", "levels"}})));
    ASSERT_TRUE(shapes.back());
  }
  // Same group name and already on, but another kind of widget: at the end it must still be on, so
  // the group is kept apart by kind.
  auto push = std::dynamic_pointer_cast<Button>(gui_->NewButton(makeProps({{"name", "B"}, {"theme", "theme_1"}, {"x", 0}, {"y", 400},
                                                                           {"width", 200}, {"toggleButton", true},
                                                                           {"toggleState", true},
                                                                           {"toggleGroup", "levels"}})));
  ASSERT_TRUE(push);
  auto states = [&] {
    std::string out;
    for (const auto& s : shapes) out += s->Props->flag("toggleState") ? '1' : '0';
    return out;
  };
  tap(*shapes[0]);
  EXPECT_EQ(states(), "100");
  EXPECT_TRUE(shown(*shapes[0]));  // toggled: the overlay stays
  tap(*shapes[2]);
  EXPECT_EQ(states(), "001");
  EXPECT_FALSE(shown(*shapes[0]));
  EXPECT_TRUE(push->getToggleState());
}

}  // namespace
}  // namespace kx::testing

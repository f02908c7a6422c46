// The multi-line text: the line breaking on its own (paragraphs, pieces, overlong words, fixed
// height), then the widget: its lines, height, alignment, colour, re-wrapping and its window.
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/test_widgets.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/utf8.h"

namespace kx {
// Checks line breaking twice: first wrapCaption alone, with a made-up measure of ten units per
// character, then the widget with the theme's font. The printer here shows a WrappedLine as its
// text and top; it must stay in WrappedLine's namespace, kx, for GoogleTest to find it. The widget
// tests read back the drawn lines and compare their texts, places and sizes with values worked out
// from the font size. Whether lines were broken anew is told by object identity: the same text
// object means the old lines were kept.
void PrintTo(const WrappedLine& l, std::ostream* os) {
  *os << '"' << l.text << "\" at " << l.top;
}
}  // namespace kx

namespace kx::testing {
namespace {

// Well-formed UTF-8: no character is cut.
bool wellFormed(std::string_view s) {
  // Walks from lead byte to lead byte. For "ö", the bytes C3 B6, C3 & E0 is C0 and gives n = 2, B6
  // & C0 is 80 as a continuation byte must be, and i moves on by 2. An empty string passes.
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t n = lead < 0x80             ? 1
                     : (lead & 0xE0) == 0xC0 ? 2
                     : (lead & 0xF0) == 0xE0 ? 3
                     : (lead & 0xF8) == 0xF0 ? 4
                                             : 0;
    // n is 0 when a character starts with a continuation byte, as after a cut in its middle; i + n
    // beyond the end means its tail was cut off.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// [SECTION] Breaking lines

TEST(WrapCaption, BreaksParagraphsAndPieces) {
  // Ten units a character (not a byte), a limit of ten characters, lines 20 apart from y 2.
  auto width = [](std::string_view s) { return 10.0 * double(utf8len(s)); };
  struct Case {
    const char* name;
    const char* caption;
    // No value means no limit. The first line ends at 2 + 20 = 22 and the second at 42, so a
    // height of 42 holds two lines and 21 holds none.
    std::optional<double> fixedHeight;
    std::vector<WrappedLine> lines;
  };
  // Spaces inside a line count toward the limit: "one two three" would be 13 characters, so it
  // breaks after "two", while "three four" is exactly 10 and fits. A blank line made by bars is
  // not returned but still takes its 20 units, which is why "one||two" puts the second text at 42.
  const std::vector<Case> cases{
      {"nothing", "", {}, {}},
      {"one character", "A", {}, {{"A", 2}}},
      {"words fill a line, then break", "one two three four", {}, {{"one two", 2}, {"three four", 22}}},
      {"exactly the limit fits", "abcde fghi", {}, {{"abcde fghi", 2}}},
      {"a bar breaks the line", "one|two", {}, {{"one", 2}, {"two", 22}}},
      {"two bars leave a blank line", "one||two", {}, {{"one", 2}, {"two", 42}}},
      {"three bars leave two", "one|||two", {}, {{"one", 2}, {"two", 62}}},
      {"a leading bar leaves a blank line", "|one", {}, {{"one", 22}}},
      {"only bars draw nothing", "|||", {}, {}},
      {"a bar at the end adds no paragraph", "one|", {}, {{"one", 2}}},
      {"a trailing space is not drawn", "abc ", {}, {{"abc", 2}}},
      {"a space alone is no line", " ", {}, {}},
      {"of two trailing spaces one goes", "abc  ", {}, {{"abc ", 2}}},
      {"before a bar only the bar goes", "abc |def", {}, {{"abc ", 2}, {"def", 22}}},
      {"the broken line loses its trailing spaces", "abcdefg   hij", {}, {{"abcdefg", 2}, {"hij", 22}}},
      {"hyphen, comma and semicolon end pieces",
       "eins,zwei;drei-vier",
       {},
       {{"eins,zwei;", 2}, {"drei-vier", 22}}},
      // A word wider than the line overflows a line of its own and is never cut; as the first
      // piece of its paragraph, the line before it stays empty.
      {"a long first word", "Größenänderung", {}, {{"", 2}, {"Größenänderung", 22}}},
      {"a long word inside", "ab Größenänderung cd", {}, {{"ab", 2}, {"Größenänderung", 22}, {"cd", 42}}},
      {"umlauts count as one character", "Größe für", {}, {{"Größe für", 2}}},
      {"a German hyphenated word breaks after the hyphen",
       "Größen-änderung",
       {},
       {{"Größen-", 2}, {"änderung", 22}}},
      {"a German sentence",
       "Die Größenänderung über äußere Maße",
       {},
       {{"Die", 2}, {"Größenänderung", 22}, {"über", 42}, {"äußere", 62}, {"Maße", 82}}},
      // Fixed height 45: a line at top y fits while y + 20 stays within it.
      {"fixed height drops whole paragraphs", "a|b|c|d", 45.0, {{"a", 2}, {"b", 22}}},
      {"fixed height drops the rest of a paragraph",
       "one two three four five six",
       45.0,
       {{"one two", 2}, {"three", 22}}},
      {"fixed height counts blank lines", "a||b", 45.0, {{"a", 2}}},
      {"fixed height of exactly two lines", "a|b|c", 42.0, {{"a", 2}, {"b", 22}}},
      {"fixed height too low for one line", "a", 21.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<WrappedLine> lines = wrapCaption(c.caption, 100, 20, c.fixedHeight, width);
    EXPECT_EQ(lines, c.lines);
    for (const WrappedLine& l : lines) EXPECT_TRUE(wellFormed(l.text)) << l.text;
  }
}

// [SECTION] The widget

class TextTest : public ToolkitFixture {
 protected:
  // The name is the same by default, so a second widget in one test is refused unless the first is
  // removed or extra gives another name. Keys in extra replace the defaults.
  std::shared_ptr<MultilineText> text(Props extra = {}) {
    PropsPtr p = makeProps({{"theme", "theme_1"}, {"name", "TXT"}, {"width", 300}});
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return std::dynamic_pointer_cast<MultilineText>(gui_->NewText(p));
  }
  const Theme& th() const { return *gui_->theme("theme_1"); }
  double fontSize() const { return th().WidgetFontSize; }
  double minHeight() const { return std::floor(th().WidgetFontSize * 1.5); }
  static std::vector<std::string> texts(const MultilineText& t) {
    std::vector<std::string> out;
    for (const auto& l : t.lines()) out.push_back(l.text->text());
    return out;
  }
  // The text objects are twice the shown size, so the scale has to be applied to get what takes up
  // room on screen.
  static double shownWidth(const MultilineText::Line& l) { return l.text->width() * l.text->xScale; }
  static double shownHeight(const MultilineText::Line& l) { return l.text->height() * l.text->yScale; }
};

TEST_F(TextTest, NewTextCreatesAPassiveWidget) {
  auto t = text();
  ASSERT_TRUE(t);
  EXPECT_TRUE(printed("--> Widgets.NewText(): Created new widget 'TXT'."));
  EXPECT_EQ(t->typ, TYPE_TEXT);
  EXPECT_EQ(gui_->GetHandle("TXT"), t);
  EXPECT_EQ(t->Props->num("minW"), th().widgetFrameSize);
  EXPECT_EQ(t->Props->num("minH"), minHeight());
  EXPECT_EQ(t->Props->num("maxW"), 9999);
  EXPECT_EQ(t->Props->num("maxH"), 9999);
  // Labels, texts and borders take no touches.
  EXPECT_FALSE(t->touchListener());

  lines_.clear();
  const int count = gui_->widgetCount;
  EXPECT_FALSE(text());
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewText(): Widget name 'TXT' is already in use. Try a unique one."));
  EXPECT_FALSE(text({{"name", "OTHER"}, {"theme", "no_such_theme"}}));
  EXPECT_TRUE(printed("!!! WIDGET ERROR: NewText(): Invalid theme specified."));
  EXPECT_EQ(gui_->widgetCount, count);
  EXPECT_FALSE(gui_->GetHandle("OTHER"));
}

TEST_F(TextTest, EachLineIsAnEmbossedTextAtTwiceTheSizeShownAtHalfScale) {
  auto t = text({{"caption", "Erste Zeile|Zweite Zeile"}});
  // One group at index 0 and a text for each line; hence childAt(i + 1) in the loop.
  ASSERT_EQ(t->numChildren(), 3u);
  EXPECT_EQ(t->childAt(0)->kind(), DisplayObject::Kind::group);
  ASSERT_EQ(texts(*t), (std::vector<std::string>{"Erste Zeile", "Zweite Zeile"}));
  const Color ink = th().colorOf("WidgetTextColor");
  for (size_t i = 0; i < t->lines().size(); ++i) {
    SCOPED_TRACE(i);
    const auto& l = t->lines()[i];
    EXPECT_EQ(t->childAt(i + 1), l.text);
    const TextStyle& st = l.text->style();
    EXPECT_TRUE(st.embossed);
    EXPECT_EQ(st.font, th().WidgetFont);
    // Twice the size here and a scale of 0.5 below cancel out to the theme's font size on screen.
    EXPECT_DOUBLE_EQ(st.size, 2 * fontSize());
    for (Color c : {st.highlight, st.shadow}) {
      EXPECT_EQ(c.r + c.g + c.b, 0);
      EXPECT_EQ(c.a, 1);
    }
    EXPECT_FLOAT_EQ(st.color.r, ink.r);
    EXPECT_FLOAT_EQ(st.color.g, ink.g);
    EXPECT_FLOAT_EQ(st.color.b, ink.b);
    EXPECT_EQ(l.text->xScale, 0.5);
    EXPECT_EQ(l.text->yScale, 0.5);
    // With both anchors at 0, x and y are the line's top left corner, so y can be compared with
    // `top` directly.
    EXPECT_EQ(l.text->anchorX, 0);
    EXPECT_EQ(l.text->anchorY, 0);
    EXPECT_DOUBLE_EQ(l.text->y, l.top);
  }

  t->set("textColor", Value::List{1.0, 0.0, 0.5});
  for (const auto& l : t->lines()) {
    EXPECT_FLOAT_EQ(l.text->style().color.r, 1);
    EXPECT_FLOAT_EQ(l.text->style().color.b, 0.5f);
  }
}

TEST_F(TextTest, LinesBreakAtTheWidthAsTheDrawnTextMeasures) {
  // The widget measures without drawing; its lines must be those the drawn text objects give.
  const char* captions[] = {
      "Für die Größenänderung des Fensters ziehen Sie an der unteren rechten Ecke; übrigens: Äpfel, Öl "
      "und Übermut.",
      "Clear as many rows as you can, as fast as you can - every stage asks for more lines.",
      "WWWW iiii WWWW iiii WWWW iiii WWWW iiii WWWW iiii",
  };
  for (double width : {120.0, 200.0, 333.0}) {
    for (const char* caption : captions) {
      SCOPED_TRACE(std::to_string(width) + ": " + caption);
      // Removes the widget of the previous round, which holds the name that text() uses.
      gui_->RemoveAllWidgets();
      auto t = text({{"width", width}, {"caption", caption}});
      const double s = fontSize();
      // A copy of the widget's own style, so the probes are measured with the same font, size and
      // embossing.
      TextStyle style = t->lines().front().text->style();
      auto drawn = [&](std::string_view line) {
        // The probe is made at twice the shown size like the widget's lines, hence the halved
        // width.
        Text probe(std::string(line), style);
        return probe.width() * 0.5;
      };
      // Half a font size stays free on each side, so the limit is width - s; without `lineSpacing`
      // one line is s below the last.
      const std::vector<WrappedLine> expected = wrapCaption(caption, width - s, s, std::nullopt, drawn);
      ASSERT_EQ(t->lines().size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t->lines()[i].text->text(), expected[i].text);
        EXPECT_DOUBLE_EQ(t->lines()[i].top, expected[i].top);
        EXPECT_TRUE(wellFormed(expected[i].text));
        // Only a single piece, never cut, may overflow.
        const std::string& line = expected[i].text;
        if (shownWidth(t->lines()[i]) > width - s) {
          // One piece ends at its first space, hyphen, semicolon or comma. So an overflowing line
          // may hold none of these, or one as its last character, as in "Größen-"; one further
          // inside would mean a break was missed.
          const size_t cut = line.find_first_of(" -;,");
          EXPECT_TRUE(cut == std::string::npos || cut == line.size() - 1) << line;
        }
      }
    }
  }
}

TEST_F(TextTest, AGermanWordWiderThanTheTextOverflowsALineOfItsOwn) {
  auto t = text({{"width", 80}, {"caption", "Größenänderung"}});
  ASSERT_EQ(texts(*t), (std::vector<std::string>{"", "Größenänderung"}));
  EXPECT_GT(shownWidth(t->lines()[1]), 80 - fontSize());
  EXPECT_DOUBLE_EQ(t->lines()[1].top, 2 + fontSize());

  t->set("caption", "Zur Größenänderung ziehen");
  EXPECT_EQ(texts(*t), (std::vector<std::string>{"Zur", "Größenänderung", "ziehen"}));
}

TEST_F(TextTest, HeightFollowsTheTextOrStaysFixed) {
  const double s = fontSize();
  struct Case {
    const char* name;
    // Either a word or a number; numbers other than 0 fix the height.
    Value height;
    const char* caption;
    size_t lines;
    bool follows;
  };
  const std::vector<Case> cases{
      {"auto, one line", "auto", "Eins", 1, true},
      {"auto, three paragraphs", "auto", "Eins|Zwei|Drei", 3, true},
      {"auto, a blank line between", "auto", "Eins||Drei", 2, true},
      {"0 follows the text", 0, "Eins|Zwei|Drei|Vier", 4, true},
      {"auto, nothing", "auto", "", 0, true},
      // Room for two lines of 2 + 2s: the third and fourth are dropped, whole.
      {"fixed", 2 + 2 * s + 1, "Eins|Zwei|Drei|Vier", 2, false},
      {"fixed, one paragraph", 2 + 2 * s + 1, "Eins zwei drei vier fünf sechs sieben acht neun zehn", 2,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui_->RemoveAllWidgets();
    auto t = text({{"width", 150}, {"height", c.height}, {"caption", c.caption}});
    ASSERT_EQ(t->lines().size(), c.lines);
    if (!c.follows) {
      // The fixed height is stored rounded down. For s = 20 it is 43: the lines end at 22 and 42,
      // and a third would end at 62.
      EXPECT_EQ(t->Shape.H(), std::floor(c.height.asNumber()));
      for (const auto& l : t->lines()) EXPECT_LE(l.top + s, t->Shape.H());
      continue;
    }
    // Without lines the minimum height stands. Otherwise the last line's top plus its shown height
    // plus 2 units counts, rounded up; since a blank line has already moved that top down, the
    // same sum covers "Eins||Drei".
    double expected = minHeight();
    if (c.lines > 0) {
      const auto& last = t->lines().back();
      expected = std::max(expected, std::ceil(last.top + shownHeight(last) + 2));
    }
    EXPECT_EQ(t->Shape.H(), expected);
  }
}

TEST_F(TextTest, LineSpacingWidensTheStep) {
  auto t = text({{"caption", "a|b|c"}, {"lineSpacing", 6}, {"fontSize", 20}});
  ASSERT_EQ(t->lines().size(), 3u);
  // The step is fontSize plus lineSpacing, 20 + 6 = 26, so the tops are 2, 28 and 54.
  for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(t->lines()[i].top, 2 + 26.0 * double(i));
  EXPECT_DOUBLE_EQ(t->lines()[0].text->style().size, 40);
}

TEST_F(TextTest, EachLineIsAligned) {
  const double s = fontSize(), w = 300;
  struct Case {
    const char* align;
    std::function<double(double)> x;  // from the line's width
  };
  const std::vector<Case> cases{
      {"left", [&](double) { return s / 2; }},
      {"center", [&](double lw) { return (w - lw) / 2; }},
      {"right", [&](double lw) { return w - lw - s / 2; }},
      {"", [&](double) { return s / 2; }},  // the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    gui_->RemoveAllWidgets();
    // The bar gives lines of different widths, and each must be aligned by its own width, not by
    // the widest.
    auto t =
        text({{"textAlign", c.align}, {"caption", "Ein kurzer Satz.|Und ein etwas längerer Satz darunter."}});
    ASSERT_GE(t->lines().size(), 2u);
    for (const auto& l : t->lines()) EXPECT_DOUBLE_EQ(l.text->x, c.x(shownWidth(l))) << l.text->text();
  }
  // Changing the alignment moves the lines without breaking them anew.
  auto t = std::dynamic_pointer_cast<MultilineText>(gui_->GetHandle("TXT"));
  // This is the widget of the last round; holding its text object lets a pointer comparison tell
  // whether the line was made anew.
  const TextPtr first = t->lines().front().text;
  t->set("textAlign", "right");
  EXPECT_EQ(t->lines().front().text, first);
  EXPECT_DOUBLE_EQ(first->x, w - shownWidth(t->lines().front()) - s / 2);
}

TEST_F(TextTest, SetBreaksAgainOnlyWhenCaptionSizeOrFontChange) {
  auto t = text({{"caption", "Eins zwei drei vier fünf sechs sieben"}});
  // Held through the test so its address cannot be reused: a different pointer later means the
  // lines were really rebuilt.
  const TextPtr first = t->lines().front().text;
  // Neither alpha nor a plain redraw touches the caption, the size or the font, so the lines stay.
  t->set("alpha", 0.5);
  t->update();
  EXPECT_EQ(t->lines().front().text, first);
  EXPECT_DOUBLE_EQ(t->alpha, 0.5);

  t->set("caption", "Neu|Zeilen\nbruch");
  EXPECT_NE(t->lines().front().text, first);
  // The line feed is stored as a bar and breaks the line like one.
  EXPECT_EQ(t->get("caption").asText(), "Neu|Zeilen|bruch");
  EXPECT_EQ(texts(*t), (std::vector<std::string>{"Neu", "Zeilen", "bruch"}));

  const double oldHeight = t->Shape.H();
  t->set("fontSize", 40);
  // Text objects are twice the font size, 2 × 40 = 80, and the second line is 40 below the first.
  EXPECT_DOUBLE_EQ(t->lines().front().text->style().size, 80);
  EXPECT_DOUBLE_EQ(t->lines()[1].top, 2 + 40);
  EXPECT_GT(t->Shape.H(), oldHeight);

  const TextPtr before = t->lines().front().text;
  t->set("width", 100);
  EXPECT_NE(t->lines().front().text, before);
}

TEST_F(TextTest, ALongerCaptionInAWindowPushesTheWidgetsBelowDown) {
  auto win = gui_->NewWindow(makeProps({{"name", "WIN"},
                                        {"theme", "theme_1"},
                                        {"x", "center"},
                                        {"y", 100},
                                        {"width", 400},
                                        {"height", "auto"},
                                        {"margin", 10}}));
  ASSERT_TRUE(win);
  auto t =
      text({{"parentGroup", "WIN"}, {"x", "center"}, {"y", "auto"}, {"width", "100%"}, {"caption", "Eins"}});
  auto below = make<TestBox>(*gui_, makeProps({{"theme", "theme_1"},
                                               {"name", "BELOW"},
                                               {"parentGroup", "WIN"},
                                               {"x", "center"},
                                               {"width", "100%"},
                                               {"height", 80}}));
  // Settles the starting places. After this the test calls no layout itself, so what moves later
  // is moved by setting the caption.
  win->layout(true);
  EXPECT_EQ(below->Shape.Y(), t->Shape.Y() + t->Shape.H());
  // Taken before the caption grows; the window, whose height is "auto", must grow by the same
  // amount as the text.
  const double windowHeight = win->Shape.H(), textHeight = t->Shape.H();

  t->set("caption", "Eins|Zwei|Drei|Vier");
  EXPECT_GT(t->Shape.H(), textHeight);
  EXPECT_EQ(below->Shape.Y(), t->Shape.Y() + t->Shape.H());
  EXPECT_EQ(win->Shape.H(), windowHeight + (t->Shape.H() - textHeight));
}

TEST_F(TextTest, FadesInOnceOnCreation) {
  auto t = text({{"caption", "Hallo"}, {"fadeInTime", 200}});
  EXPECT_TRUE(t->isFading);
  // The key is taken out of the record once used, so later redraws and set() calls do not start
  // the fade again.
  EXPECT_FALSE(t->Props->has("fadeInTime"));
  // A redraw during the fade leaves the opacity to it.
  t->update();
  EXPECT_LT(t->alpha, 1);
  frames(10);
  EXPECT_FALSE(t->isFading);
  EXPECT_DOUBLE_EQ(t->alpha, 1);
  t->set("caption", "Hallo Welt");
  EXPECT_FALSE(t->isFading);
}

}  // namespace
}  // namespace kx::testing

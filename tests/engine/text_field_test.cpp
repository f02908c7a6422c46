// The text field: focus, typing, editing keys, submit and end, and keys kept from the game meanwhile.
#include <gtest/gtest.h>

#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

// Drives a text field through a headless engine: raw key and text events are pushed into the
// backend, a frame runs so that they are handled, and the outcome is read from the field, `log`
// and `gameKeys`. `log` holds the phases reported by `field` with its text at that moment, and
// `gameKeys` the presses that reached the game's listener, so a key kept by a field shows as a gap
// there. Two string helpers are checked from tables, without an engine.
class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field = newTextField(nullptr, 100, 100, 400, 60);
    field->setUserInputListener([this](const UserInputEvent& e) {
      log += std::string(userInputPhaseName(e.phase)) + ":" + e.text + " ";
    });
    engine.input().addKeyListener([this](const KeyEvent& e) {
      if (e.phase == KeyPhase::down) gameKeys += e.keyName + " ";
      return true;
    });
  }
  void push(RawEvent e) {
    // The cast holds because the engine below is built on the headless backend. One frame per
    // event lets a test check the result straight after the push.
    static_cast<HeadlessBackend&>(engine.backend()).push(std::move(e));
    engine.frame();
  }
  void key(const std::string& name) { push(KeyEvent{name, KeyPhase::down, false}); }

  // Declared before the field handle, so it is built first and destroyed after it.
  Engine engine{makeHeadlessBackend()};
  TextFieldPtr field;
  std::string log, gameKeys;
};

TEST_F(TextFieldTest, TypingEditsTheFocusedFieldAndKeysStayAwayFromTheGame) {
  key("left");
  engine.setKeyboardFocus(field);
  push(TextEvent{"Zoë"});
  key("backspace");  // removes the whole "ë", not one of its bytes
  // Kept from the game, yet it moves no insertion point: the x typed next lands at the end, giving
  // "Zox" and not "Zxo".
  key("left");
  push(TextEvent{"\x01x"});  // control characters are dropped
  key("return");
  EXPECT_EQ(field->text(), "Zox");
  EXPECT_EQ(log, "began: editing:Zoë editing:Zo editing:Zox submitted:Zox ");
  EXPECT_EQ(gameKeys, "left ");
  // Submitting does not end the field, so the focus stays.
  EXPECT_EQ(engine.keyboardFocus(), field.get());
}

TEST_F(TextFieldTest, EscapeOrAnotherFieldEndsTheField) {
  auto other = newTextField(nullptr, 100, 300, 400, 60);
  engine.setKeyboardFocus(field);
  engine.setKeyboardFocus(other);
  // Only `field` has a listener, so `other` taking the focus leaves no entry.
  EXPECT_EQ(log, "began: ended: ");
  // Ends `other` and is used up by that: the game sees only the "left" that follows.
  key("back");
  EXPECT_EQ(engine.keyboardFocus(), nullptr);
  key("left");
  EXPECT_EQ(gameKeys, "left ");
  push(TextEvent{"lost"});  // nobody has the focus: the text goes nowhere
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(other->text(), "");
}

TEST_F(TextFieldTest, ARemovedFieldLosesTheFocus) {
  engine.setKeyboardFocus(field);
  field->removeSelf();
  engine.frame();
  EXPECT_EQ(engine.keyboardFocus(), nullptr);
  key("space");
  EXPECT_EQ(gameKeys, "space ");
}

TEST_F(TextFieldTest, SecureFieldShowsOneStarPerCharacter) {
  field->setSecure(true);
  field->setText("äbc");
  const auto* shown = static_cast<const Text*>(field->childAt(0).get());
  // "äbc" is four bytes but three characters, hence three stars.
  EXPECT_EQ(shown->text(), "***");
  EXPECT_EQ(field->text(), "äbc");
}

TEST(PopUtf8Character, RemovesWholeCharacters) {
  // The endings are one to four bytes long. The last input is two continuation bytes with no lead
  // byte, and both go in one call.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"a", ""}, {"ab", "a"}, {"aé", "a"}, {"a€", "a"}, {"a😀", "a"}, {"\x80\x80", ""}};
  for (const auto& [in, out] : cases) {
    std::string s = in;
    popUtf8Character(s);
    EXPECT_EQ(s, out) << in;
  }
}


// [SECTION] Input methods

TEST_F(TextFieldTest, ACompositionIsShownUnderlinedButTypedOnlyWhenCommitted) {
  auto& backend = static_cast<HeadlessBackend&>(engine.backend());
  engine.setKeyboardFocus(field);
  EXPECT_TRUE(backend.textInputOn());
  EXPECT_DOUBLE_EQ(backend.textInputArea().width(), 400);
  push(TextEvent{"ab"});
  push(TextEvent{"k", true});
  push(TextEvent{"か", true});  // the input method replaces its own unfinished text
  // While it composes, editing keys are the input method's, not the field's.
  key("backspace");
  key("return");
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(field->composition(), "か");
  const auto* marked = static_cast<const Text*>(field->childAt(1).get());
  EXPECT_EQ(marked->text(), "か");
  EXPECT_TRUE(marked->isVisible);
  EXPECT_TRUE(field->childAt(2)->isVisible) << "the underline";

  push(TextEvent{"かな"});  // committed
  // The commit replaces the unfinished text and is logged as one edit. Neither "k" nor "か" was
  // logged.
  EXPECT_EQ(field->text(), "abかな");
  EXPECT_FALSE(field->composing());
  EXPECT_FALSE(marked->isVisible);
  key("backspace");
  EXPECT_EQ(field->text(), "abか");
  EXPECT_EQ(log, "began: editing:ab editing:abかな editing:abか ");
}

TEST_F(TextFieldTest, ACancelledOrInterruptedCompositionTypesNothing) {
  engine.setKeyboardFocus(field);
  push(TextEvent{"x", true});
  push(TextEvent{"", true});  // cancelled by the input method
  EXPECT_FALSE(field->composing());
  push(TextEvent{"y", true});
  // The unfinished "y" is dropped, not committed, so no editing phase comes before "ended".
  engine.setKeyboardFocus(nullptr);  // focus taken away in the middle of it
  EXPECT_FALSE(field->composing());
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(log, "began: ended: ");
  EXPECT_FALSE(static_cast<HeadlessBackend&>(engine.backend()).textInputOn());
}

TEST_F(TextFieldTest, ASecureFieldMasksTheCompositionToo) {
  field->setSecure(true);
  engine.setKeyboardFocus(field);
  push(TextEvent{"ab"});
  push(TextEvent{"üx", true});
  EXPECT_EQ(static_cast<const Text*>(field->childAt(0).get())->text(), "**");
  EXPECT_EQ(static_cast<const Text*>(field->childAt(1).get())->text(), "**");
}

TEST(PastedLine, OneLineOfTheClipboard) {
  // A run of breaks and tabs inside the text becomes one space, so "\n\n\t" counts once. At either
  // end it vanishes, while real spaces stay.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Zoë", "Zoë"},
      {"name\n", "name"},
      {"\r\n\tname\r\n", "name"},
      {"first\r\nsecond", "first second"},
      {"a\n\n\tb\tc", "a b c"},
      {"\n\n", ""},
      {"  spaces stay  ", "  spaces stay  "},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(pastedLine(in), out) << in;
}

}  // namespace
}  // namespace kx

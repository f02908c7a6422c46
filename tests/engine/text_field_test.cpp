// The text field: focus, typing, editing keys, submit and end, and keys kept from the game meanwhile.
#include <gtest/gtest.h>

#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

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
    static_cast<HeadlessBackend&>(engine.backend()).push(std::move(e));
    engine.frame();
  }
  void key(const std::string& name) { push(KeyEvent{name, KeyPhase::down, false}); }

  Engine engine{makeHeadlessBackend()};
  TextFieldPtr field;
  std::string log, gameKeys;
};

TEST_F(TextFieldTest, TypingEditsTheFocusedFieldAndKeysStayAwayFromTheGame) {
  key("left");
  engine.setKeyboardFocus(field);
  push(TextEvent{"Zoë"});
  key("backspace");  // removes the whole "ë", not one of its bytes
  key("left");
  push(TextEvent{"\x01x"});  // control characters are dropped
  key("return");
  EXPECT_EQ(field->text(), "Zox");
  EXPECT_EQ(log, "began: editing:Zoë editing:Zo editing:Zox submitted:Zox ");
  EXPECT_EQ(gameKeys, "left ");
  EXPECT_EQ(engine.keyboardFocus(), field.get());
}

TEST_F(TextFieldTest, EscapeOrAnotherFieldEndsTheField) {
  auto other = newTextField(nullptr, 100, 300, 400, 60);
  engine.setKeyboardFocus(field);
  engine.setKeyboardFocus(other);
  EXPECT_EQ(log, "began: ended: ");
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
  EXPECT_EQ(shown->text(), "***");
  EXPECT_EQ(field->text(), "äbc");
}

TEST(PopUtf8Character, RemovesWholeCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"a", ""}, {"ab", "a"}, {"aé", "a"}, {"a€", "a"}, {"a😀", "a"}, {"\x80\x80", ""}};
  for (const auto& [in, out] : cases) {
    std::string s = in;
    popUtf8Character(s);
    EXPECT_EQ(s, out) << in;
  }
}

}  // namespace
}  // namespace kx

// The news on the title: the envelope while an unread item arrived in this run, and what a tap on
// it does; driven through the sim's steps on the whole app.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/settings.h"
#include "engine/engine.h"
#include "screens/title.h"
#include "toolkit/toolkit.h"
#include "tools/sim/script.h"

namespace kx {
namespace {

class NewsTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("KORVALUX_SERVER", "http://127.0.0.1:9", 1); }
  void TearDown() override { unsetenv("KORVALUX_SERVER"); }

  void run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      std::string error;
      ASSERT_TRUE(runner.step(line, error)) << line << ": " << error;
    }
  }
  // The settled title, built again after the news "arrived" with this link.
  void titleWithNews(const std::string& url = "https://korvalux.example/news", const std::string& caption = "READ MORE",
                     const std::string& lang = "en") {
    if (lang != "en") run({"lang " + lang});
    run({"wait 4200"});
    Options.lastNewsID = 4;
    gotNews = 5;
    newsText = "A NEW STAGE IS OUT!|TRY IT NOW.";
    newsButtonURL = url;
    newsButtonText = caption;
    Title->create();
    // The envelope waits two seconds, then slides in.
    run({"wait 3200"});
  }
  // The envelope's place once it has slid in: 16 % of the width, 8 % of the height.
  void tapIcon() { run({"tap " + std::to_string(int(16 * vw)) + " " + std::to_string(int(8 * vh)), "wait 600"}); }
  static WidgetPtr widget(const std::string& name) { return GUI->GetHandle(name); }
  double savedLastNewsID() const {
    std::ifstream in(settingsPath());
    const nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
    return saved.is_discarded() ? -1 : saved.value("lastNewsID", -1.0);
  }

  sim::ScriptRunner runner;
};

TEST_F(NewsTest, WithoutNewsOfThisRunThereIsNoEnvelope) {
  run({"wait 4200"});
  ASSERT_TRUE(Title->built());
  EXPECT_FALSE(gotNews);
  EXPECT_FALSE(Title->GrpNews);
}

TEST_F(NewsTest, ATapReadsTheNews_SavedAndShownOnceWithItsLink) {
  titleWithNews();
  ASSERT_TRUE(Title->GrpNews);
  EXPECT_NEAR(Title->GrpNews->x, 16 * vw, 1);
  tapIcon();
  // The envelope has slid away and is gone; the news counts as read, in the file too.
  EXPECT_FALSE(Title->GrpNews);
  EXPECT_EQ(Options.lastNewsID, 5);
  EXPECT_EQ(savedLastNewsID(), 5);
  ASSERT_TRUE(widget("WIN_NEWS"));
  EXPECT_EQ(GUI->Get("TXT_NEWS", "caption").toText(), newsText);
  EXPECT_EQ(GUI->Get("BUT_NEWSLINK", "caption").toText(), "READ MORE");
  EXPECT_EQ(GUI->Get("BUT_NEWSCLOSE", "caption").toText(), "CLOSE");

  // The link opens in the browser and the dialog stays; CLOSE ends it.
  run({"tap BUT_NEWSLINK", "frames 2"});
  EXPECT_EQ(runner.engine()->device().lastUrl(), "https://korvalux.example/news");
  EXPECT_TRUE(widget("WIN_NEWS"));
  run({"tap BUT_NEWSCLOSE", "frames 2"});
  EXPECT_FALSE(widget("WIN_NEWS"));
}

TEST_F(NewsTest, ASecondTapWhileTheEnvelopeLeavesOpensNoSecondDialog) {
  titleWithNews();
  const std::string at = std::to_string(int(16 * vw)) + " " + std::to_string(int(8 * vh));
  run({"tap " + at, "tap " + at, "wait 600"});
  ASSERT_TRUE(widget("WIN_NEWS"));
  run({"tap BUT_NEWSCLOSE", "frames 2"});
  EXPECT_FALSE(widget("WIN_NEWS"));
  EXPECT_EQ(GUI->numModals, 0);
}

TEST_F(NewsTest, TheLinkButtonOnlyWithAnOpenableAddressAndACaption) {
  struct Case {
    const char* url;
    const char* caption;
    bool button;
  };
  for (const Case& c : std::vector<Case>{{"https://korvalux.example/a", "GO", true},
                                         {"http://korvalux.example/a", "GO", true},
                                         {"", "GO", false},
                                         {"https://korvalux.example/a", "", false},
                                         {"javascript:alert(1)", "GO", false},
                                         {"file:///etc/passwd", "GO", false}}) {
    titleWithNews(c.url, c.caption);
    tapIcon();
    ASSERT_TRUE(widget("WIN_NEWS")) << c.url;
    EXPECT_EQ(widget("BUT_NEWSLINK") != nullptr, c.button) << c.url << " " << c.caption;
    EXPECT_TRUE(widget("BUT_NEWSCLOSE"));
    run({"seed 1"});  // a new start on a fresh folder
  }
}

TEST_F(NewsTest, LeavingTheTitleTakesTheEnvelopeAlong_TheNextTitleShowsItAgain) {
  titleWithNews();
  ASSERT_TRUE(Title->GrpNews);
  const GroupPtr icon = Title->GrpNews;
  Title->cleanUp();
  EXPECT_FALSE(Title->GrpNews);
  EXPECT_TRUE(icon->removed());
  // The news stays set for the rest of the run.
  Title->create();
  EXPECT_TRUE(Title->GrpNews);
}

}  // namespace
}  // namespace kx

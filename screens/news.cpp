// The news of the makers' server on the title: an envelope that slides in near the top-left corner
// while a news item is unread in this run, and the modal `WIN_NEWS` with the text, a link button
// when the item has a link, and CLOSE.
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "screens/menu_window.h"
#include "screens/title.h"
#include "toolkit/toolkit.h"

namespace kx {

// [SECTION] The icon

void TitleScreen::showNewsIcon() {
  removeNewsIcon();
  const ImageSheet& atlas = atlas1();
  GrpNews = newGroup();
  GrpNews->name = "GrpNews";
  GrpNews->x = -16 * vw;
  GrpNews->y = 8 * vh;
  GrpNews->setTapListener([this](const TapEvent& e) { return onNewsTap(e); });
  transition.to(GrpNews, {.time = 1000, .delay = 2000, .easing = easing::outElastic, .x = 16 * vw});

  // The ring pulses outwards; the first pulse starts at the frame's own size, every later one small.
  ImagePtr ring = newImageFrame(GrpNews, atlas, "ring");
  ring->blendMode = BlendMode::add;
  ring->setTint({0.5f, 1, 0.7f, 1});
  if (ring->width() > 0) {
    const double grown = 40 * vw / ring->width();
    std::weak_ptr<Image> weakRing = ring;
    transition.to(ring, {.time = 750,
                         .xScale = grown,
                         .yScale = grown,
                         .alpha = 0,
                         .onComplete = [weakRing, grown] {
                           auto r = weakRing.lock();
                           if (!r || r->removed()) return;
                           r->xScale = r->yScale = 0.1;
                           r->alpha = 1;
                           transition.to(r, {.time = 750, .iterations = 9998, .xScale = grown, .yScale = grown, .alpha = 0});
                         }});
  }

  // The envelope swings back from its tilt.
  ImagePtr mail = newImageFrame(GrpNews, atlas, "mail");
  if (mail->width() > 0) mail->xScale = mail->yScale = 15 * vw / mail->width();
  mail->rotation = -15;
  transition.to(mail, {.time = 1500, .iterations = 9999, .easing = easing::outElastic, .rotation = 0});
}

bool TitleScreen::onNewsTap(const TapEvent&) {
  if (!GrpNews) return false;
  // One tap per icon: the envelope stops listening at once, so a tap while it slides away opens no
  // second dialog.
  GrpNews->setTapListener(nullptr);
  playSound("PRESS");
  transition.cancel(GrpNews);
  // Back outside the left edge, wherever the slide in had got to.
  transition.to(GrpNews,
                {.time = 350, .easing = easing::inBack, .x = -16 * vw, .onComplete = [this] { removeNewsIcon(); }});

  if (gotNews) {
    Options.lastNewsID = double(*gotNews);
    saveSettings();
  }
  showNewsDialog();
  return true;
}

void TitleScreen::removeNewsIcon() {
  if (!GrpNews) return;
  GrpNews->setTapListener(nullptr);
  transition.cancel(GrpNews);
  delGroup(GrpNews);
  GrpNews.reset();
}

// [SECTION] The dialog

void TitleScreen::showNewsDialog() {
  if (!GUI || GUI->GetHandle("WIN_NEWS")) return;
  PropsPtr p = appWindowProps(nullptr, "WIN_NEWS", menuText("NEWS"));
  p->erase("parentGroup");  // above the whole screen
  p->set("y", "center");
  p->set("width", "95%");
  p->set("height", "auto");
  p->set("closeButton", true);
  p->set("modal", true);
  p->set("onClose", Handler([](const WidgetEvent&) {
    playSound("PRESS");
    if (WidgetPtr window = GUI->GetHandle("WIN_NEWS")) window->destroy();
  }));
  if (!GUI->NewWindow(p)) return;

  insetTextBorder("WIN_NEWS", "BRD_NEWS", "GRP_NEWS");
  GUI->NewText(makeProps({{"name", "TXT_NEWS"},
                          {"parentGroup", "WIN_NEWS"},
                          {"theme", "theme_1"},
                          {"group", "GRP_NEWS"},
                          {"x", "0%"},
                          {"y", 0},
                          {"width", "100%"},
                          {"caption", newsText},
                          {"fontSize", 3.3 * vw},
                          {"textAlign", "left"},
                          {"textColor", Value::List{0.3, 0.15, 0.0}}}));
  // A link only with both an address the browser may open and a caption for it.
  if (!newsButtonText.empty() && isOpenableUrl(newsButtonURL)) {
    GUI->NewButton(makeProps({{"name", "BUT_NEWSLINK"},
                              {"parentGroup", "WIN_NEWS"},
                              {"theme", "theme_1"},
                              {"x", "center"},
                              {"y", "auto"},
                              {"width", "95%"},
                              {"caption", newsButtonText},
                              {"textAlign", "center"},
                              {"topMargin", vh},
                              {"onRelease", Handler([](const WidgetEvent&) {
                                 // The dialog stays open.
                                 if (Engine* engine = Engine::current()) engine->device().openUrl(newsButtonURL);
                               })}}));
  }
  GUI->NewButton(makeProps({{"name", "BUT_NEWSCLOSE"},
                            {"parentGroup", "WIN_NEWS"},
                            {"theme", "theme_1"},
                            {"x", "center"},
                            {"y", "auto"},
                            {"width", "95%"},
                            {"caption", menuText("CLOSE")},
                            {"textAlign", "center"},
                            {"topMargin", vh},
                            {"onRelease", Handler([](const WidgetEvent&) {
                               if (WidgetPtr window = GUI->GetHandle("WIN_NEWS")) window->destroy();
                             })}}));

  if (auto window = appWindow("WIN_NEWS")) {
    // The border fits its group once the texts are placed; then the window fits the border.
    window->layout(true);
    if (WidgetPtr border = GUI->GetHandle("BRD_NEWS")) border->_update();
    window->layout(true);
    window->slideIn("right");
  }
}

}  // namespace kx

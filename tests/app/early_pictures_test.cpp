// The pictures decoded ahead while the window opens are the ones the start-up and the loader's first
// frame show: none decoded for nothing, none of them read again the slow way.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

TEST(EarlyPictures, AreAllTakenByTheStartUpAndTheFirstFrame) {
  EngineConfig cfg;
  cfg.device.documentsDir = ::testing::TempDir() + "kx-early-pictures";
  cfg.device.launchUrls = false;
  cfg.earlyPictures = App::earlyPictures();
  ASSERT_FALSE(cfg.earlyPictures.empty());
  Engine engine{makeHeadlessBackend(), cfg};
  for (const std::string& picture : cfg.earlyPictures)
    EXPECT_TRUE(std::filesystem::exists(engine.resourcePath(picture))) << picture;
  {
    App app(engine);
    engine.frame();
    EXPECT_EQ(engine.earlyPicturesWaiting(), 0u);
  }
  std::filesystem::remove_all(cfg.device.documentsDir);
}

}  // namespace
}  // namespace kx

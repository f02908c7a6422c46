#include "app/app.h"

#include "app/demo_scene.h"

namespace kx {

void startApp(Engine& engine) {
  // The loading screen and the title replace the demo scene once they exist.
  demo::build(engine);
}

}  // namespace kx

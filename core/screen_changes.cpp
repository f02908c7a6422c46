/*
 * Maps screen names to opener functions, which openScreen looks up and runs before it returns.
 */
#include "core/screen_changes.h"

#include <map>
#include <utility>

#include "core/globals.h"

namespace kx {

namespace {
std::map<std::string, std::function<void()>> screens;
}

void registerScreen(const std::string& name, std::function<void()> open) { screens[name] = std::move(open); }

bool openScreen(const std::string& name) {
  auto it = screens.find(name);
  // A name registered with an empty function counts as missing, since calling an empty
  // std::function throws.
  if (it == screens.end() || !it->second) {
    print("openScreen(): no screen is registered as \"" + name + "\"");
    return false;
  }
  // A copy: the opener may register screens anew.
  auto open = it->second;
  open();
  return true;
}

void clearScreens() { screens.clear(); }

}  // namespace kx

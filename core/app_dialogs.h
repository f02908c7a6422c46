// The app-wide dialogs as the screens reach them: the start-up connects them to its own (app/), so
// that a screen can ask for a notice without knowing the app. Unconnected, they do nothing
// (checkWifi answers 0).
#pragma once

#include <functional>
#include <string>

namespace kx {

struct AppDialogs {
  std::function<void(const std::string& message, const std::string& title)> notify;
  std::function<void()> exitApp;
  std::function<int()> checkWifi;
};
void connectAppDialogs(AppDialogs dialogs);

void Notify(const std::string& message, const std::string& title = "");
void exitApp();
int checkWifi();

// Forgets the connection (resetGlobals).
void clearAppDialogs();

}  // namespace kx

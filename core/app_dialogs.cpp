/*
 * Forwards each dialog request to a callback held in one shared record.
 */
#include "core/app_dialogs.h"

#include <utility>

namespace kx {

namespace {
AppDialogs gDialogs;
}  // namespace

void connectAppDialogs(AppDialogs dialogs) { gDialogs = std::move(dialogs); }

void Notify(const std::string& message, const std::string& title) {
  // Calling a copy keeps the function alive even if it reconnects or clears the dialogs while
  // running.
  if (auto f = gDialogs.notify) f(message, title);
}

void exitApp() {
  if (auto f = gDialogs.exitApp) f();
}

int checkWifi() {
  auto f = gDialogs.checkWifi;
  return f ? f() : 0;
}

void clearAppDialogs() { gDialogs = {}; }

}  // namespace kx

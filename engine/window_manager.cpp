// The window manager is looked for as the desktop conventions (EWMH) say: one that runs marks the
// root window with _NET_SUPPORTING_WM_CHECK. The X library is reached through the copy SDL has
// loaded already, so the game links nothing more than SDL.
#include "engine/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kx {

bool noWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  void* xlib = SDL_LoadObject("libX11.so.6");
  if (!xlib) return false;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                    unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(xlib, "XInternAtom"));
  auto getWindowProperty = reinterpret_cast<GetWindowProperty>(SDL_LoadFunction(xlib, "XGetWindowProperty"));
  auto xfree = reinterpret_cast<Free>(SDL_LoadFunction(xlib, "XFree"));
  bool none = false;
  if (internAtom && getWindowProperty && xfree) {
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = getWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                         &type, &format, &items, &after, &data);
    none = status == Success && (type != XA_WINDOW || items == 0);
    if (data) xfree(data);
  }
  SDL_UnloadObject(xlib);
  return none;
#else
  (void)window;
  return false;
#endif
}

}  // namespace kx

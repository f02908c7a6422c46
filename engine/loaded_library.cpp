/*
 * Wraps SDL's shared-object loader, copying its error text out on failure.
 */
#include "engine/loaded_library.h"

#include <SDL.h>

namespace kx {

void* openLibrary(const char* name, std::string& why) {
  void* library = SDL_LoadObject(name);
  // Left untouched on success: LoadedLibrary::load takes an empty reason as loaded.
  if (!library) why = SDL_GetError();
  return library;
}

void* libraryFunction(void* library, const char* symbol, std::string& why) {
  void* fn = SDL_LoadFunction(library, symbol);
  if (!fn) why = SDL_GetError();
  return fn;
}

void endLibraryThread() { SDL_TLSCleanup(); }

}  // namespace kx

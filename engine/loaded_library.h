// Libraries loaded at run time instead of linked, so that the many libraries they bring are not all
// loaded before main on every start. Each is opened once for the process and never closed.
#pragma once

#include <string>

namespace kx {

// The library of that file name (its soname), or nullptr with the reason in `why`.
void* openLibrary(const char* name, std::string& why);
// The address of the library's function `symbol`, or nullptr with the reason in `why`.
void* libraryFunction(void* library, const char* symbol, std::string& why);

// Drops what SDL keeps for the calling thread (the text of its last error): SDL does so only for
// the threads it made itself. The last thing a thread of ours that loaded libraries does.
void endLibraryThread();

// Sets `fn` to the library's function `symbol`; false, with the reason in `why`, when it has none.
template <class Fn>
bool takeLibraryFunction(void* library, const char* symbol, Fn& fn, std::string& why) {
  fn = reinterpret_cast<Fn>(libraryFunction(library, symbol, why));
  return fn != nullptr;
}

}  // namespace kx

// Libraries loaded at run time instead of linked, so that the many libraries they bring are not all
// loaded before main on every start. Each is opened once for the process and never closed.
#pragma once

#include <mutex>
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

// A library loaded the first time one of its users asks for it, once for the process.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* name) : name_(name) {}

  // The first call opens the library and hands it to take(library, why), which takes its functions
  // and stops at the first one missing, with the reason in `why`. Every call tells whether the
  // library is there with all of them; when not, why.
  template <class Take>
  bool load(Take take, std::string& why) {
    std::call_once(once_, [&] {
      if (void* library = openLibrary(name_, missing_)) take(library, missing_);
    });
    why = missing_;
    return missing_.empty();
  }

 private:
  const char* name_;
  std::once_flag once_;
  std::string missing_;
};

}  // namespace kx

#pragma once
// Functions of a library opened at run time (dlopen), bound to pointers of their own
// declared types, so that a call through them is checked as a direct call would be.
#include <dlfcn.h>

#include <cstring>

namespace http {

// Sets `fn` to the function `name` of `library` (or of a library it loaded); false when
// there is none.
template <typename Fn>
bool BindSymbol(void* library, const char* name, Fn& fn) {
  void* symbol = dlsym(library, name);
  static_assert(sizeof(fn) == sizeof(symbol));
  std::memcpy(&fn, &symbol, sizeof fn);
  return symbol != nullptr;
}

}  // namespace http

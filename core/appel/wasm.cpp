// The core as the pages see it: one function, appeler(nom, argumentsJson) → JSON text.

#include "appel/appel.hpp"

#include <emscripten/bind.h>

namespace {

std::string appelerDepuisLaPage(std::string nom, std::string argumentsJson) {
  return tavrin::appeler(nom, argumentsJson);
}

}  // namespace

EMSCRIPTEN_BINDINGS(coeur) { emscripten::function("appeler", &appelerDepuisLaPage); }

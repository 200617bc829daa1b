// The window on Windows. The embedded web view (WebView2) is not part of this build yet: until it
// is, the interface opens in the default browser at the bridge's address and the program runs
// until that console is closed or Ctrl+C is pressed.

#include "fenetre/fenetre.hpp"

#include "platform/systeme.hpp"

#include <windows.h>

#include <condition_variable>
#include <mutex>

namespace tavrin {

namespace {

std::mutex verrou;
std::condition_variable arret;
bool arrete = false;

BOOL WINAPI surSignal(DWORD) {
  {
    std::lock_guard garde(verrou);
    arrete = true;
  }
  arret.notify_all();
  return TRUE;
}

}  // namespace

bool ecranDisponible() { return true; }

std::string executerFenetre(const std::string& adresse) {
  const std::string echec = ouvrirAvecLeProgrammeParDefaut(adresse);
  if (!echec.empty()) return "ouverture de l'interface impossible : " + echec;
  attendreArret();
  return {};
}

void attendreArret() {
  SetConsoleCtrlHandler(surSignal, TRUE);
  std::unique_lock garde(verrou);
  arret.wait(garde, [] { return arrete; });
}

}  // namespace tavrin

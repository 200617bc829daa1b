// The window on Windows: Microsoft Edge in app mode on the bridge, with a profile folder of its
// own under the data folder (its windows and the owner's other Edge windows never mix), the
// default browser when Edge is missing. The browser gets a one-time address, never the token:
// another user of the PC may read its command line. The program itself keeps a hidden window,
// so that a close request (the end of the session, taskkill) reaches it and it stops cleanly.

#include "commun/fabricant.hpp"
#include "fenetre/fenetre.hpp"

#include "fenetre/veille_fenetre.hpp"
#include "platform/dossiers.hpp"
#include "platform/systeme.hpp"
#include "pont/pont.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

namespace {

constexpr wchar_t classeFenetre[] = L"TAVRIN-Blanvello-Pro";
constexpr UINT_PTR minuterieVeille = 1;
constexpr UINT periodeVeille = 1000;
constexpr std::int64_t delaiFermeture = 5'000;
constexpr std::int64_t delaiPremierePage = 120'000;

// Read by the console handler, on a thread of its own.
std::atomic<HWND> fenetreCachee = nullptr;

//! The request of a second start, one per data folder: test instances and other users' programs
//! (other sessions) have their own.
std::wstring nomDemandeFenetre() {
  const std::size_t empreinte = std::hash<std::wstring>{}(dossierDonnees().wstring());
  return L"Local\\TAVRIN-Blanvello-Pro-fenetre-" + std::to_wstring(empreinte);
}

std::optional<std::filesystem::path> cheminEdge() {
  for (HKEY racine : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t valeur[MAX_PATH];
    DWORD taille = sizeof valeur;
    if (RegGetValueW(racine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe", nullptr,
                     RRF_RT_REG_SZ, nullptr, valeur, &taille) == ERROR_SUCCESS) {
      std::error_code erreur;
      if (std::filesystem::is_regular_file(valeur, erreur)) return std::filesystem::path(valeur);
    }
  }
  for (const wchar_t* variable : {L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA"}) {
    const wchar_t* base = _wgetenv(variable);
    if (base == nullptr || *base == L'\0') continue;
    const std::filesystem::path edge =
        std::filesystem::path(base) / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    std::error_code erreur;
    if (std::filesystem::is_regular_file(edge, erreur)) return edge;
  }
  return std::nullopt;
}

//! Empty when a window was asked of Edge or of the default browser, else why not.
std::string ouvrirFenetre(Pont& pont) {
  const std::string adresse = pont.adresseOuverture();
  if (const std::optional<std::filesystem::path> edge = cheminEdge()) {
    const std::filesystem::path profil = pont.options().dossierDonnees / "fenetre";
    std::wstring ligne = largeDepuisUtf8(ligneDeCommandeWindows(
        {utf8DepuisChemin(*edge), "--app=" + adresse, "--user-data-dir=" + utf8DepuisChemin(profil), "--no-first-run",
         "--no-default-browser-check", "--window-size=1200,800"}));
    STARTUPINFOW demarrage{};
    demarrage.cb = sizeof demarrage;
    PROCESS_INFORMATION processus{};
    if (CreateProcessW(edge->c_str(), ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &demarrage,
                       &processus) != 0) {
      CloseHandle(processus.hThread);
      CloseHandle(processus.hProcess);
      return {};
    }
  }
  const std::string echec = ouvrirAvecLeProgrammeParDefaut(adresse);
  return echec.empty() ? std::string() : "ouverture de l'interface impossible : " + echec;
}

LRESULT CALLBACK procedure(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(fenetre); return 0;
    case WM_ENDSESSION:
      // The session ends: the store has committed every change already; the rest stops in order.
      if (w != 0) DestroyWindow(fenetre);
      return 0;
    case WM_DESTROY:
      fenetreCachee = nullptr;
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(fenetre, message, w, l);
  }
}

BOOL WINAPI surConsole(DWORD) {
  if (HWND fenetre = fenetreCachee.load(); fenetre != nullptr) PostMessageW(fenetre, WM_CLOSE, 0, 0);
  return TRUE;
}

//! Runs the hidden window's loop until it is closed. `chaqueSeconde` may close it by returning
//! false; `demande` is signalled by a second start.
void boucle(const std::function<bool()>& chaqueSeconde, HANDLE demande, const std::function<void()>& surDemande) {
  WNDCLASSW classe{};
  classe.lpfnWndProc = procedure;
  classe.hInstance = GetModuleHandleW(nullptr);
  classe.lpszClassName = classeFenetre;
  RegisterClassW(&classe);
  // A top-level window that is never shown: a message-only one would not get the close requests.
  fenetreCachee = CreateWindowExW(0, classeFenetre, largeDepuisUtf8(fabricant::produit).c_str(), WS_OVERLAPPED, 0, 0, 0,
                                  0, nullptr, nullptr, classe.hInstance, nullptr);
  SetConsoleCtrlHandler(surConsole, TRUE);
  SetTimer(fenetreCachee.load(), minuterieVeille, periodeVeille, nullptr);
  const DWORD attendus = demande != nullptr ? 1 : 0;
  for (;;) {
    const DWORD reveil = MsgWaitForMultipleObjects(attendus, &demande, FALSE, INFINITE, QS_ALLINPUT);
    if (attendus == 1 && reveil == WAIT_OBJECT_0) {
      surDemande();
      continue;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == WM_QUIT) return;
      if (message.message == WM_TIMER && message.wParam == minuterieVeille && !chaqueSeconde()) {
        if (HWND fenetre = fenetreCachee.load(); fenetre != nullptr) DestroyWindow(fenetre);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace

bool ecranDisponible() { return true; }

std::string executerFenetre(Pont& pont) {
  // Before the browser starts: a second start meanwhile finds the request to make.
  HANDLE demande = CreateEventW(nullptr, FALSE, FALSE, nomDemandeFenetre().c_str());
  const std::string echec = ouvrirFenetre(pont);
  if (!echec.empty()) {
    if (demande != nullptr) CloseHandle(demande);
    return echec;
  }
  VeilleFenetre veille(delaiFermeture, delaiPremierePage, static_cast<std::int64_t>(GetTickCount64()));
  boucle(
      [&] {
        return !veille.doitFinir(static_cast<std::int64_t>(GetTickCount64()), pont.pagesOuvertes(),
                                 pont.partageActif());
      },
      demande,
      [&] {
        if (ouvrirFenetre(pont).empty()) veille.fenetreDemandee(static_cast<std::int64_t>(GetTickCount64()));
      });
  if (demande != nullptr) CloseHandle(demande);
  return {};
}

bool demanderFenetre() {
  HANDLE demande = OpenEventW(EVENT_MODIFY_STATE, FALSE, nomDemandeFenetre().c_str());
  if (demande == nullptr) return false;
  const bool faite = SetEvent(demande) != 0;
  CloseHandle(demande);
  return faite;
}

void attendreArret() {
  boucle([] { return true; }, nullptr, [] {});
}

}  // namespace tavrin

#pragma once
//! When a program whose window is a browser's ends. The browser is not ours to wait for (a second
//! window may be handed to a browser process already running): the page's event stream is what
//! says that a window is open. The program ends a few seconds after the last one closed (a reload
//! reconnects well within them), unless the LAN server serves the team's phones; then it stays,
//! and starting it again opens a new window.

#include <cstddef>
#include <cstdint>

namespace tavrin {

class VeilleFenetre {
 public:
  //! `delaiFermeture`: how long no page may be open before the end; `delaiPremierePage`: how long
  //! the first page may take to appear (a browser that never shows one does not keep the program).
  VeilleFenetre(std::int64_t delaiFermeture, std::int64_t delaiPremierePage, std::int64_t maintenant)
      : delaiFermeture_(delaiFermeture), delaiPremierePage_(delaiPremierePage), depuis_(maintenant) {}

  //! A window was asked for again: its page gets the first page's time to appear.
  void fenetreDemandee(std::int64_t maintenant);
  //! Looked at every second or so, with what the program sees at `maintenant` (milliseconds).
  bool doitFinir(std::int64_t maintenant, std::size_t pagesOuvertes, bool partageActif);

 private:
  std::int64_t delaiFermeture_;
  std::int64_t delaiPremierePage_;
  bool pageVue_ = false;
  std::int64_t depuis_;  //!< since when no page has been open (or a window was asked for)
};

}  // namespace tavrin

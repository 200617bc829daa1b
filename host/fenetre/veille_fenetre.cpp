/*
 * Counts quiet time since a page or share was last seen, and ends once the chosen delay passes.
 */
#include "fenetre/veille_fenetre.hpp"

namespace tavrin {

void VeilleFenetre::fenetreDemandee(std::int64_t maintenant) {
  pageVue_ = false;
  depuis_ = maintenant;
}

bool VeilleFenetre::doitFinir(std::int64_t maintenant, std::size_t pagesOuvertes, bool partageActif) {
  if (pagesOuvertes > 0 || partageActif) {
    pageVue_ = pageVue_ || pagesOuvertes > 0;
    depuis_ = maintenant;
    return false;
  }
  // E.g. delays 5000 and 120000: a page seen, then gone at 10000, ends the program at 15000.
  return maintenant - depuis_ >= (pageVue_ ? delaiFermeture_ : delaiPremierePage_);
}

}  // namespace tavrin

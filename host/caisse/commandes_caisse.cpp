// Commands of the cash desk: the day's close, for the roles that may delete, and its reopening,
// for the owner alone.

#include "pont/commandes.hpp"

#include "access/roles.hpp"
#include "caisse/cloture.hpp"
#include "pont/pont.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

// The connected account's "role" as text; empty when no account is connected or the field is
// missing or not a string, and an empty role is then judged by permissionsDuRole like any other.
std::string roleConnecte(Pont& pont) {
  const std::optional<json::object> compte = pont.compteConnecte();
  const json::value* role = compte ? compte->if_contains("role") : nullptr;
  return role != nullptr && role->is_string() ? std::string(role->get_string()) : std::string();
}

// The roles are checked here rather than by the table's access levels: the level "suppression"
// lets any role through in training, and the close has no training.
constexpr std::string_view refusCloture = "La clôture de caisse est réservée au Gestionnaire et au Propriétaire.";

Resultat<json::object> preparerCloture(Pont& pont, const Arguments& a) {
  // Preparing only reads, yet it is refused to the same roles as closing, since it checks
  // peutSupprimer too.
  if (!permissionsDuRole(roleConnecte(pont)).peutSupprimer) return Erreur{std::string(refusCloture)};
  return pont.magasin().preparerCloture(a.texte("jour"));
}

Resultat<json::object> cloturerJournee(Pont& pont, const Arguments& a) {
  if (!permissionsDuRole(roleConnecte(pont)).peutSupprimer) return Erreur{std::string(refusCloture)};
  Resultat<json::object> cloture =
      pont.magasin().cloturerJournee(a.texte("jour"), a.objet("saisie"), auteurConnecte(pont));
  // A failed close is passed back with its error code and signals no change; only a recorded close
  // tells listeners of tableClotures to refresh.
  if (!cloture) return Erreur{cloture.erreur(), cloture.codeErreur()};
  pont.signalerChangement(tableClotures);
  return json::object{{"cloture", std::move(cloture).valeur()}};
}

Resultat<json::object> rouvrirJournee(Pont& pont, const Arguments& a) {
  // The role is compared literally to "proprietaire", not through permissionsDuRole, so no other
  // role reopens a day, even one that may delete.
  if (roleConnecte(pont) != "proprietaire") return Erreur{"Seul le Propriétaire rouvre une journée clôturée."};
  Resultat<json::object> cloture =
      pont.magasin().rouvrirJournee(a.texte("jour"), a.texte("motif"), auteurConnecte(pont));
  if (!cloture) return Erreur{cloture.erreur(), cloture.codeErreur()};
  pont.signalerChangement(tableClotures);
  return json::object{{"cloture", std::move(cloture).valeur()}};
}

}  // namespace

// Each entry gives the command's name, description, arguments, access level, reply shape and
// handler. The third field of an argument is false for "jour" when preparing and closing, where
// its help says an empty day means today, and true when reopening, which must name its day. All
// three commands are Acces::connecte and leave the role checks to their handlers.
std::vector<CommandeHote> commandesCaisse() {
  constexpr std::string_view roleJour = "journée JJ/MM/AAAA (aujourd'hui si vide)";
  return {
      {"preparer_cloture",
       "Ce que la caisse et les tickets disent d'une journée avant le comptage : attendu par mode de règlement, "
       "dépôts, retraits, annulations, reste dû, et la clôture en vigueur s'il y en a une.",
       {{"jour", A::texte, false, roleJour}},
       Acces::connecte,
       "{ok, journee, cloture}",
       preparerCloture},
      {"cloturer_journee",
       "Clôture une journée : enregistre la clôture (comptage, écarts), l'inscrit au journal (CLOTURE_CAISSE) ; les "
       "mouvements de ce jour ne changent plus.",
       {{"jour", A::texte, false, roleJour},
        {"saisie", A::objet, true, "{comptes: {mode: montant}, billetage: {coupure: nombre}, observations}"}},
       Acces::connecte,
       "{ok, cloture}",
       cloturerJournee},
      {"rouvrir_journee",
       "Rouvre une journée clôturée, motif obligatoire (REOUVERTURE_CAISSE) ; réservé au Propriétaire.",
       {{"jour", A::texte, true, "journée JJ/MM/AAAA"}, {"motif", A::texte, true, "motif de la réouverture"}},
       Acces::connecte,
       "{ok, cloture}",
       rouvrirJournee},
  };
}

}  // namespace tavrin

// The cash desk's operations: what the pickup dialog shows as the amount is typed.

#include "caisse/operations_caisse.hpp"

#include "caisse/cloture.hpp"
#include "caisse/paiements.hpp"
#include "catalogue/formats.hpp"
#include "catalogue/tables.hpp"
#include "commun/nombres.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

// `calculerRetrait` rounds both amounts and floors them at zero. Example: reste 7000 and remis
// 10000 give paye 7000, monnaie 3000, soldeDu 0. With remis 5000 instead, they give paye 5000,
// monnaie 0, soldeDu 2000.
json::object opCalculerRetrait(const Arguments& a) {
  const Retrait retrait = calculerRetrait(nombreOuZero(a.valeur("reste")), nombreOuZero(a.valeur("remis")));
  const std::string devise(a.texte("devise", "FCFA"));
  const auto montant = [&](double valeur) { return formaterMontant(valeurNombre(valeur), devise); };
  std::string message = "Monnaie à rendre : " + montant(retrait.monnaie);
  // A remaining balance replaces the change sentence, since there is no change to give back.
  if (retrait.soldeDu > 0) message = "Reste dû après ce retrait : " + montant(retrait.soldeDu);
  return {{"ok", true},
          {"paye", valeurNombre(retrait.paye)},
          {"monnaie", valeurNombre(retrait.monnaie)},
          {"soldeDu", valeurNombre(retrait.soldeDu)},
          {"message", message}};
}

// A missing or non-object argument becomes an empty object. An empty day has no cash line, so the
// answer is `valide: false` with a message rather than a failed call. Author and instant are empty
// because this record is only a preview.
json::object opCalculerCloture(const Arguments& a) {
  const json::value* journee = a.valeur("journee");
  const json::value* saisie = a.valeur("saisie");
  static const json::object vide;
  Resultat<json::object> cloture =
      construireCloture(journeeDepuisJson(journee != nullptr && journee->is_object() ? journee->get_object() : vide),
                        saisie != nullptr && saisie->is_object() ? saisie->get_object() : vide, "", "");
  // A count not finished is no failure of the call: the dialog shows why it cannot close yet.
  if (!cloture) return {{"ok", true}, {"valide", false}, {"message", cloture.erreur()}};
  // A valid close returns the whole record the dialog shows.
  return {{"ok", true}, {"valide", true}, {"cloture", *cloture}};
}

// An unknown module or a non-object record gives an empty `cles` and a null refusal. The module is
// looked up by `id` only, not by table.
json::object opArgentDeLaFiche(const Arguments& a) {
  const Module* module = moduleParId(a.texte("module"));
  const json::value* fiche = a.valeur("fiche");
  json::array cles;
  json::value refus = nullptr;
  if (module != nullptr && fiche != nullptr && fiche->is_object()) {
    for (std::string_view cle : champsFigesParArgent(module->table, fiche->get_object())) cles.emplace_back(cle);
    // A record that holds money leaves only by a cancellation: its deletion is not offered.
    if (std::string raison = refusSuppressionArgent(module->table, fiche->get_object()); !raison.empty())
      refus = std::move(raison);
  }
  return {{"ok", true}, {"cles", std::move(cles)}, {"suppressionRefusee", std::move(refus)}};
}

}  // namespace

// Each entry gives a name, a description, arguments (name, JSON type, required, role), the shape
// of the result and its handler. `operationsDuCoeur` appends this list last.
std::vector<Operation> operationsCaisse() {
  return {
      {"calculerRetrait",
       "Au retrait : la part du reste à payer que couvre le montant remis, la monnaie à rendre et le solde encore dû, "
       "avec la phrase à afficher.",
       {{"reste", A::nombre, true, "reste à payer (FCFA)"},
        {"remis", A::nombre, true, "montant remis par le client"},
        {"devise", A::texte, false, "libellé de la devise (FCFA)"}},
       "{ok, paye, monnaie, soldeDu, message}",
       opCalculerRetrait},
      {"calculerCloture",
       "Dans la clôture de caisse : les écarts par mode de règlement à mesure que les montants comptés et le "
       "billetage sont saisis, ou le refus de la saisie.",
       {{"journee", A::objet, true, "la journée telle que preparer_cloture la décrit"},
        {"saisie", A::objet, true, "{comptes: {mode: montant}, billetage: {coupure: nombre}, observations}"}},
       "{ok, valide, cloture} ou {ok, valide: false, message}",
       opCalculerCloture},
      {"argentDeLaFiche",
       "Ce que l'argent d'une fiche fige : les champs que le formulaire montre sans les laisser saisir, et pourquoi "
       "elle ne se supprime pas.",
       {{"module", A::texte, true, "`id` du module"}, {"fiche", A::objet, true, "la fiche"}},
       "{ok, cles, suppressionRefusee: texte ou null}",
       opArgentDeLaFiche},
  };
}

}  // namespace tavrin

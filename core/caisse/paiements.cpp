#include "caisse/paiements.hpp"

#include "catalogue/formats.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavrin {

namespace {

//! What a movement that comes from a payment keeps as its payment wrote it.
constexpr std::string_view figesDuMouvementLie[] = {"date_mvt", "type_mouvement", "mode_paiement", "montant_mvt",
                                                    "statut",   "reference_mvt",  membreOrigine};
constexpr std::string_view natureAnterieure = "Versement antérieur";
constexpr std::string_view idAnterieur = "anterieur";
constexpr std::string_view statutRetire = "Retiré & Soldé";
//! A payment above this is no counter payment but a typing slip of a few extra zeros.
constexpr double montantMax = 1e12;
//! How long before its arrival a payment taken offline may say it was taken.
constexpr std::int64_t horsLigneMaxMs = std::int64_t{3} * 24 * 3'600'000;
//! Amounts are whole FCFA; half a franc apart is the same amount.
constexpr double ecartTolere = 0.5;

std::string montantLisible(double montant) { return formaterMontant(valeurNombre(montant)); }

bool estAnnule(const json::object& paiement) {
  const json::value* annulation = paiement.if_contains("annulation");
  return annulation != nullptr && annulation->is_object();
}

//! The payments of a record, when it holds a list; a member that is no list is a refusal, not "none".
Resultat<const json::array*> listePaiements(const json::object& fiche) {
  const json::value* liste = fiche.if_contains("paiements");
  if (liste == nullptr || liste->is_null()) return static_cast<const json::array*>(nullptr);
  if (!liste->is_array()) return Erreur{"Liste de paiements invalide : une liste est attendue."};
  for (const json::value& paiement : liste->get_array()) {
    if (!paiement.is_object()) return Erreur{"Paiement invalide : chaque paiement est un objet."};
  }
  return &liste->get_array();
}

double sommeNonAnnulee(const json::array& paiements) {
  double somme = 0;
  for (const json::value& paiement : paiements) {
    if (!estAnnule(paiement.get_object())) somme += nombreOuZero(paiement.get_object().if_contains("montant"));
  }
  return somme;
}

//! A payment without its cancellation: what may never change once it is stored.
json::object sansAnnulation(const json::object& paiement) {
  json::object fige = paiement;
  fige.erase("annulation");
  return fige;
}

const Champ* champCaisse(std::string_view cle) {
  const Module* caisse = moduleParTable(tableCaisse);
  return caisse != nullptr ? caisse->champ(cle) : nullptr;
}

bool modeConnu(std::string_view mode) {
  const Champ* champ = champCaisse("mode_paiement");
  if (champ == nullptr) return false;
  for (std::string_view option : champ->options) {
    if (option == mode) return true;
  }
  return false;
}

bool estTicket(const Module& module) { return module.id == "module1"; }

//! The record's own reference code ("DEP-26-A0042"): its field filled by the numbering.
std::string referenceDe(const Module& module, const json::object& fiche) {
  for (const Champ& champ : module.champs) {
    if (champ.automatique == Generateur::codeReference) return texteOu(fiche, champ.cle);
  }
  return {};
}

std::string tiersDe(const json::object& fiche) {
  std::string nom = texteOu(fiche, "client_nom");
  return nom.empty() ? texteOu(fiche, "nom_complet") : nom;
}

//! What the payments may reach: the field `montant_verse` is capped by (a ticket's total), computed
//! on the record as it will be stored; none when the register sets no cap.
std::optional<double> plafondDes(const Module& module, const json::object& fiche) {
  const Champ* verse = module.champ("montant_verse");
  if (verse == nullptr || verse->plafond.empty()) return std::nullopt;
  const Champ* plafond = module.champ(verse->plafond);
  if (plafond == nullptr) return std::nullopt;
  if (plafond->calcule != nullptr) {
    json::object valeurs = fiche;
    if (module.preparer != nullptr) module.preparer(valeurs);
    return plafond->calcule(valeurs);
  }
  return nombreOuZero(fiche.if_contains(plafond->cle));
}

std::string natureParDefaut(const Module& module, double resteApres) {
  if (!estTicket(module)) return "Règlement";
  return resteApres <= ecartTolere ? "Solde" : "Acompte";
}

bool natureConnue(std::string_view nature) { return nature == "Acompte" || nature == "Solde" || nature == "Règlement"; }

//! The movement a new payment writes in the cash book.
json::object mouvementDe(const Module& module, const json::object& fiche, const json::object& paiement,
                         const ContextePaiements& contexte) {
  // The cash book's own option, found by its words: its place in the list may change.
  const Champ* types = champCaisse("type_mouvement");
  const std::string_view cherche = estTicket(module) ? "comptoir particuliers" : "clients pro";
  std::string_view type = "Entrée";
  for (std::string_view option : types != nullptr ? types->options : std::vector<std::string_view>{}) {
    if (option.find(cherche) != std::string_view::npos) type = option;
  }
  const std::string reference = referenceDe(module, fiche);
  const std::int64_t instant = msDepuisIso(texteOu(paiement, "instant")).value_or(contexte.maintenantMs);
  return json::object{
      {"id", texteOu(paiement, "mouvement")},
      {"reference_mvt", ""},
      {"date_mvt", jourLocal(instant, contexte.decalageMinutes)},
      {"type_mouvement", type},
      {"libelle_operation",
       texteOu(paiement, "nature") + (estTicket(module) ? " — ticket " : " — compte ") + reference},
      {"tiers_nom", tiersDe(fiche)},
      {"mode_paiement", texteOu(paiement, "mode")},
      {"montant_mvt", paiement.at("montant")},
      {"statut", "Validé"},
      {membreOrigine, json::object{{"table", module.table},
                                   {"id", texteOu(fiche, "id")},
                                   {"paiement", texteOu(paiement, "id")},
                                   {"reference", reference}}},
  };
}

//! A payment the writer adds, checked and completed in the writer's name.
Resultat<json::object> nouveauPaiement(const json::object& donne, const ContextePaiements& contexte) {
  if (estAnnule(donne)) return Erreur{"Un paiement s'enregistre d'abord ; il ne s'annule qu'ensuite."};
  const std::optional<double> montant = nombreDe(donne.contains("montant") ? donne.at("montant") : json::value());
  if (!montant || !std::isfinite(*montant) || *montant < 1 || *montant > montantMax) {
    return Erreur{"Montant du paiement invalide : un montant positif en FCFA est attendu."};
  }
  const std::string mode = texteOu(donne, "mode");
  if (!modeConnu(mode)) return Erreur{"Mode de règlement inconnu : « " + mode + " »."};
  const std::string nature = texteOu(donne, "nature");
  if (!nature.empty() && !natureConnue(nature)) return Erreur{"Nature de paiement inconnue : « " + nature + " »."};
  // The instant a phone took the money offline stands, within the days a phone stays away from
  // the shop's Wi-Fi; one to come, one older, or none, is now: no payment is filed under a past day.
  const std::optional<std::int64_t> instant = msDepuisIso(texteOu(donne, "instant"));
  const bool plausible =
      instant && *instant <= contexte.maintenantMs && contexte.maintenantMs - *instant <= horsLigneMaxMs;
  // Money taken offline on a day closed since goes to the cash book of the day it arrives: the
  // closed day's count stands, and the money is neither lost nor left out.
  const bool jourClos =
      plausible && contexte.journeeClose && contexte.journeeClose(jourLocal(*instant, contexte.decalageMinutes));
  const std::int64_t quand = plausible && !jourClos ? *instant : contexte.maintenantMs;
  const std::string id = texteOu(donne, "id");
  return json::object{
      {"id", id.empty() ? contexte.nouvelId() : id},
      {"instant", isoDepuisMs(quand)},
      {"montant", valeurNombre(std::round(*montant))},
      {"mode", mode},
      {"nature", nature},
      {"auteur", contexte.auteur},
      {"mouvement", contexte.nouvelId()},
  };
}

//! True when a payment sent back names the same money as the stored one: amount and mode. The
//! members the store set (author, instant, movement, nature) are the store's, whatever the writer
//! sends with them: a change sent again from a queue still carries the payment as it was typed.
bool memeArgent(const json::object& stocke, const json::object& donne) {
  const json::value* montant = donne.if_contains("montant");
  return montant != nullptr && std::abs(nombreOuZero(montant) - nombreOuZero(stocke.if_contains("montant"))) < 0.01 &&
         texteOu(donne, "mode") == texteOu(stocke, "mode");
}

//! The stored payment as the writer sends it back: unchanged, or newly cancelled.
Resultat<json::object> paiementRepris(const json::object& stocke, const json::object& donne,
                                      const ContextePaiements& contexte, PaiementsAppliques& effets) {
  if (!memeArgent(stocke, donne)) {
    return Erreur{"Un paiement enregistré ne se modifie pas : annulez-le puis saisissez le bon."};
  }
  if (estAnnule(stocke)) {
    if (stocke.at("annulation") != (donne.contains("annulation") ? donne.at("annulation") : json::value())) {
      return Erreur{"Un paiement annulé ne peut pas être rétabli."};
    }
    return stocke;
  }
  if (!estAnnule(donne)) return stocke;
  if (!contexte.peutAnnuler) {
    return Erreur{"Rôle Opérateur : l'annulation d'un paiement est réservée au Gestionnaire ou au Propriétaire."};
  }
  const std::string motif = std::string(rogner(texteOu(donne.at("annulation").get_object(), "motif")));
  if (motif.empty()) return Erreur{"Indiquez le motif de l'annulation du paiement."};
  json::object annule = stocke;
  annule["annulation"] =
      json::object{{"instant", isoDepuisMs(contexte.maintenantMs)}, {"auteur", contexte.auteur}, {"motif", motif}};
  const std::string mouvement = texteOu(stocke, "mouvement");
  if (!mouvement.empty()) {
    effets.mouvements.push_back(
        {json::object{
             {"id", mouvement},
             {"statut", "Annulée"},
             {"observations", "Paiement annulé le " + jourLocal(contexte.maintenantMs, contexte.decalageMinutes) +
                                  " par " + std::string(contexte.auteur) + " : " + motif}},
         false});
  }
  effets.annulations.push_back({texteOu(stocke, "id"), motif});
  return annule;
}

//! Refuses a typed `montant_verse` that is not the payments' sum; one carried unchanged from the
//! stored record is not typed.
std::string refusVerseTape(const json::object* avant, const json::object& donnees, double somme) {
  const json::value* tape = donnees.if_contains("montant_verse");
  if (tape == nullptr) return {};
  const double valeur = nombreOuZero(tape);
  if (std::abs(valeur - somme) <= ecartTolere) return {};
  if (avant != nullptr && std::abs(valeur - nombreOuZero(avant->if_contains("montant_verse"))) <= ecartTolere)
    return {};
  if (valeur < somme) {
    return "Le montant versé suit les paiements enregistrés (" + montantLisible(somme) +
           ") : il ne se baisse pas à la main ; annulez le paiement erroné.";
  }
  return "Le montant versé suit les paiements enregistrés (" + montantLisible(somme) +
         ") : encaissez le complément par un paiement.";
}

//! A ticket that becomes "Retiré & Soldé" notes when; with a balance still due, only a role that
//! may cancel a payment hands the linen over.
std::string reglerRetrait(const Module& module, const json::object* avant, json::object& apres,
                          const ContextePaiements& contexte, double recuCetteFois) {
  if (!estTicket(module) || texteOu(apres, "statut") != statutRetire) return {};
  if (avant != nullptr && texteOu(*avant, "statut") == statutRetire) return {};
  // For a role that may not cancel, only money really received counts: what was stored and the
  // payments of this save, never a figure typed in the same save, against the higher total.
  double total = plafondDes(module, apres).value_or(0);
  double recu = nombreOuZero(apres.if_contains("montant_verse"));
  if (!contexte.peutAnnuler) {
    if (avant != nullptr) total = std::max(total, plafondDes(module, *avant).value_or(0));
    recu = std::min(recu, (avant != nullptr ? nombreOuZero(avant->if_contains("montant_verse")) : 0.0) + recuCetteFois);
  }
  const double reste = total - recu;
  if (reste > ecartTolere && !contexte.peutAnnuler) {
    return "Retrait avec solde dû (" + montantLisible(reste) +
           ") : réservé au Gestionnaire ou au Propriétaire ; encaissez le solde avant le retrait.";
  }
  apres["retire_le"] = isoDepuisMs(contexte.maintenantMs);
  return {};
}

Resultat<PaiementsAppliques> reglerPaiements(const Module& module, const json::object* avant, json::object& apres,
                                             const json::object& donnees, const ContextePaiements& contexte) {
  PaiementsAppliques effets;
  const Resultat<const json::array*> stockes = avant != nullptr ? listePaiements(*avant) : nullptr;
  const Resultat<const json::array*> donnes = listePaiements(apres);
  if (!donnes) return Erreur{donnes.erreur()};
  // A stored list that is no list is damage: shown, never replaced unseen.
  if (!stockes) return Erreur{stockes.erreur()};
  const bool stockesPresents = *stockes != nullptr && !(*stockes)->empty();
  const bool donnesPresents = *donnes != nullptr && !(*donnes)->empty();
  if (!stockesPresents && !donnesPresents) return effets;

  std::map<std::string, const json::object*, std::less<>> parId;
  if (donnesPresents) {
    for (const json::value& paiement : **donnes) {
      const std::string id = texteOu(paiement.get_object(), "id");
      if (!id.empty() && !parId.emplace(id, &paiement.get_object()).second) {
        return Erreur{"La fiche porte deux fois le même paiement : rechargez-la avant d'encaisser."};
      }
    }
  }
  json::array resultat;
  if (stockesPresents) {
    for (const json::value& valeur : **stockes) {
      const json::object& stocke = valeur.get_object();
      const auto donne = parId.find(texteOu(stocke, "id"));
      if (donne == parId.end()) {
        return Erreur{"Un paiement enregistré ne se supprime pas : annulez-le depuis la fiche."};
      }
      Resultat<json::object> repris = paiementRepris(stocke, *donne->second, contexte, effets);
      if (!repris) return Erreur{repris.erreur()};
      resultat.emplace_back(std::move(repris).valeur());
      parId.erase(donne);
    }
  } else if (avant != nullptr) {
    // The first payment of a record that had a typed amount: that amount was received earlier.
    const double anterieur = nombreOuZero(avant->if_contains("montant_verse"));
    if (anterieur > 0) {
      resultat.emplace_back(json::object{{"id", idAnterieur},
                                         {"instant", texteOu(*avant, "modifie_le")},
                                         {"montant", valeurNombre(anterieur)},
                                         {"mode", ""},
                                         {"nature", natureAnterieure},
                                         {"auteur", ""}});
      parId.erase(std::string(idAnterieur));
    }
  }
  // A payment without id, or with one the store does not know, was taken on a screen: new, in
  // the writer's order.
  std::vector<const json::object*> nouveaux;
  if (donnesPresents) {
    for (const json::value& paiement : **donnes) {
      const std::string id = texteOu(paiement.get_object(), "id");
      if (id.empty() || parId.contains(id)) nouveaux.push_back(&paiement.get_object());
    }
  }

  const double dejaRecu = sommeNonAnnulee(resultat);
  double recu = dejaRecu;
  const std::size_t premierNouveau = resultat.size();
  for (const json::object* donne : nouveaux) {
    Resultat<json::object> paiement = nouveauPaiement(*donne, contexte);
    if (!paiement) return Erreur{paiement.erreur()};
    recu += nombreOuZero(paiement->if_contains("montant"));
    resultat.emplace_back(std::move(paiement).valeur());
  }
  if (resultat.size() > premierNouveau) {
    if (const std::optional<double> plafond = plafondDes(module, apres); plafond && recu > *plafond + ecartTolere) {
      return Erreur{"Le paiement dépasse le reste à payer (" + montantLisible(std::max(0.0, *plafond - dejaRecu)) +
                    ")."};
    }
  }
  if (const std::string refus = refusVerseTape(avant, donnees, recu); !refus.empty()) return Erreur{refus};
  effets.recuCetteFois = recu - dejaRecu;
  apres["montant_verse"] = valeurNombre(recu);

  const std::optional<double> plafond = plafondDes(module, apres);
  double jusquIci = dejaRecu;
  for (std::size_t i = premierNouveau; i < resultat.size(); ++i) {
    json::object& paiement = resultat[i].get_object();
    jusquIci += nombreOuZero(paiement.if_contains("montant"));
    // The nature unsaid follows from what remains once every payment up to this one is in.
    if (texteOu(paiement, "nature").empty())
      paiement["nature"] = natureParDefaut(module, plafond.value_or(jusquIci) - jusquIci);
    effets.mouvements.push_back({mouvementDe(module, apres, paiement, contexte), true});
  }
  apres["paiements"] = std::move(resultat);
  return effets;
}

}  // namespace

bool recoitDesPaiements(const Module& module) { return module.id == "module1" || module.id == "module3"; }

Resultat<PaiementsAppliques> appliquerPaiements(const Module& module, const json::object* avant, json::object& apres,
                                                const json::object& donnees, const ContextePaiements& contexte) {
  if (!recoitDesPaiements(module)) return PaiementsAppliques{};
  Resultat<PaiementsAppliques> effets = reglerPaiements(module, avant, apres, donnees, contexte);
  if (!effets) return effets;
  if (const std::string refus = reglerRetrait(module, avant, apres, contexte, effets->recuCetteFois); !refus.empty())
    return Erreur{refus};
  return effets;
}

//! Lays the payments of `source` over the list of `cible`, by id: one not there is added, a
//! cancellation there only in `source` is taken.
void ajouterPaiementsDe(const json::object& source, json::object& cible) {
  const Resultat<const json::array*> venus = listePaiements(source);
  if (!venus || *venus == nullptr || (*venus)->empty()) return;
  const Resultat<const json::array*> tenus = listePaiements(cible);
  json::array liste = tenus && *tenus != nullptr ? **tenus : json::array();
  for (const json::value& valeur : **venus) {
    const json::object& paiement = valeur.get_object();
    const std::string id = texteOu(paiement, "id");
    auto place = std::find_if(liste.begin(), liste.end(),
                              [&](const json::value& p) { return texteOu(p.get_object(), "id") == id; });
    if (place == liste.end()) {
      liste.push_back(paiement);
    } else if (estAnnule(paiement) && !estAnnule(place->get_object())) {
      *place = paiement;
    }
  }
  cible["paiements"] = std::move(liste);
}

json::object unirPaiements(const json::object& stockee, json::object& choisie, const json::object* autre,
                           const std::function<bool(const json::object& paiement)>& mouvementConnu) {
  if (autre != nullptr) ajouterPaiementsDe(*autre, choisie);
  const Resultat<const json::array*> stockes = listePaiements(stockee);
  const Resultat<const json::array*> choisis = listePaiements(choisie);
  json::array connus = stockes && *stockes != nullptr ? **stockes : json::array();
  std::map<std::string, std::size_t, std::less<>> rang;
  for (std::size_t i = 0; i < connus.size(); ++i) rang.emplace(texteOu(connus[i].get_object(), "id"), i);
  json::array nouveaux;
  if (choisis && *choisis != nullptr) {
    for (const json::value& valeur : **choisis) {
      const json::object& paiement = valeur.get_object();
      const auto place = rang.find(texteOu(paiement, "id"));
      if (place != rang.end()) {
        // Held by both: a cancellation made on either side stands.
        if (estAnnule(paiement) && !estAnnule(connus[place->second].get_object())) connus[place->second] = paiement;
        continue;
      }
      const bool anterieur = !paiement.contains("mouvement") && texteOu(paiement, "id") == idAnterieur;
      if (anterieur || (paiement.contains("mouvement") && mouvementConnu(paiement))) {
        rang.emplace(texteOu(paiement, "id"), connus.size());
        connus.push_back(paiement);
      } else {
        nouveaux.push_back(paiement);
      }
    }
  }
  json::object avant = stockee;
  avant["paiements"] = connus;
  json::array liste = std::move(connus);
  for (json::value& paiement : nouveaux) liste.push_back(std::move(paiement));
  if (!liste.empty()) choisie["paiements"] = std::move(liste);
  return avant;
}

std::string paiementsContredits(const json::object& stockee, const json::object& recue) {
  const Resultat<const json::array*> recus = listePaiements(recue);
  if (!recus) return recus.erreur();
  std::map<std::string, const json::object*, std::less<>> parId;
  if (*recus != nullptr) {
    for (const json::value& paiement : **recus) {
      const std::string id = texteOu(paiement.get_object(), "id");
      if (id.empty() || !parId.emplace(id, &paiement.get_object()).second)
        return "La version reçue a des paiements sans identifiant unique.";
    }
    if (std::abs(sommeNonAnnulee(**recus) - nombreOuZero(recue.if_contains("montant_verse"))) > ecartTolere) {
      return "Le montant versé de la version reçue n'est pas la somme de ses paiements.";
    }
  }
  const Resultat<const json::array*> stockes = listePaiements(stockee);
  if (!stockes || *stockes == nullptr) return {};
  for (const json::value& valeur : **stockes) {
    const json::object& stocke = valeur.get_object();
    const auto recu = parId.find(texteOu(stocke, "id"));
    if (recu == parId.end()) return "La version reçue perd un paiement enregistré ici.";
    if (sansAnnulation(stocke) != sansAnnulation(*recu->second))
      return "La version reçue change un paiement enregistré ici.";
    const json::value* annulation = recu->second->if_contains("annulation");
    if (estAnnule(stocke) && (annulation == nullptr || *annulation != stocke.at("annulation"))) {
      return "La version reçue rétablit un paiement annulé ici.";
    }
  }
  return {};
}

std::vector<std::string_view> champsFigesParArgent(std::string_view table, const json::object& fiche) {
  if (table == tableCaisse) {
    const json::value* origine = fiche.if_contains(membreOrigine);
    if (origine == nullptr || !origine->is_object()) return {};
    return {std::begin(figesDuMouvementLie), std::end(figesDuMouvementLie)};
  }
  const json::value* paiements = fiche.if_contains("paiements");
  if (paiements != nullptr && paiements->is_array() && !paiements->get_array().empty()) return {"montant_verse"};
  return {};
}

std::string refusMouvementLie(const json::object* avant, const json::object& donnees, bool annulationRecue) {
  const json::value* origine = avant != nullptr ? avant->if_contains(membreOrigine) : nullptr;
  if (origine == nullptr || !origine->is_object()) {
    if (donnees.contains(membreOrigine)) return "Un mouvement de caisse ne se rattache pas à la main à un paiement.";
    return {};
  }
  for (std::string_view cle : figesDuMouvementLie) {
    const json::value* donne = donnees.if_contains(cle);
    const json::value* stocke = avant->if_contains(cle);
    if (annulationRecue && cle == "statut" && donne != nullptr && *donne == "Annulée") continue;
    if (donne != nullptr && (stocke == nullptr || *donne != *stocke)) {
      return "Ce mouvement vient d'un paiement de " + texteOu(origine->get_object(), "reference") +
             " : il ne change que par ce paiement (annulation depuis la fiche).";
    }
  }
  return {};
}

std::string refusSuppressionArgent(std::string_view table, const json::object& fiche) {
  if (table == tableCaisse) {
    const json::value* origine = fiche.if_contains(membreOrigine);
    if (origine != nullptr && origine->is_object()) {
      return "Ce mouvement vient d'un paiement de " + texteOu(origine->get_object(), "reference") +
             " : il ne se supprime pas ; annulez le paiement depuis la fiche.";
    }
    return {};
  }
  const Resultat<const json::array*> paiements = listePaiements(fiche);
  if (!paiements || *paiements == nullptr) return {};
  for (const json::value& paiement : **paiements) {
    const json::object& p = paiement.get_object();
    if (!estAnnule(p) && p.contains("mouvement")) {
      return "Cette fiche porte des paiements : annulez-les avant de la supprimer.";
    }
  }
  return {};
}

Retrait calculerRetrait(double reste, double remis) {
  const double du = std::max(0.0, std::round(reste));
  const double donne = std::max(0.0, std::round(remis));
  return {std::min(du, donne), std::max(0.0, donne - du), std::max(0.0, du - donne)};
}

std::string jourLocal(std::int64_t ms, int decalageMinutes) {
  // The local wall clock is UTC moved by the offset; its ISO date, turned around.
  return isoVersFr(isoDepuisMs(ms + std::int64_t{decalageMinutes} * 60'000).substr(0, 10));
}

}  // namespace tavrin

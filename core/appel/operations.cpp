// The table of the core's operations: each line declares a name, its arguments with their JSON
// types and the shape of its result, and points to the function that runs it.

#include "access/invitations.hpp"
#include "access/roles.hpp"
#include "appel/appel.hpp"
#include "catalogue/definition.hpp"
#include "commun/resultat.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include "caisse/operations_caisse.hpp"
#include "catalogue/formats.hpp"
#include "catalogue/numeros.hpp"
#include "catalogue/operations_comptoir.hpp"
#include "catalogue/regles.hpp"
#include "commun/empreintes.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "documents/csv.hpp"
#include "documents/document.hpp"
#include "documents/recapitulatif.hpp"
#include "shell/affichage.hpp"
#include "shell/identite.hpp"
#include "shell/premier_demarrage.hpp"
#include "training/operations_formation.hpp"
#include "workspace/calendrier.hpp"
#include "workspace/formulaire.hpp"
#include "workspace/liste.hpp"
#include "workspace/moteur_liste.hpp"
#include "workspace/places_formulaire.hpp"
#include "workspace/presentation.hpp"
#include "workspace/reglages_table.hpp"
#include "workspace/table.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

json::array textes(const std::vector<std::string_view>& liste) {
  json::array resultat;
  for (std::string_view t : liste) resultat.emplace_back(t);
  return resultat;
}

//! A definition as the interface sees it: everything but the formulas.
json::object definitionEnJson(const Module& m) {
  json::array champs;
  for (const Champ& c : m.champs) {
    json::object champ{{"cle", c.cle},
                       {"libelle", c.libelle},
                       {"type", nomType(c.type)},
                       {"obligatoire", c.obligatoire},
                       {"court", c.court},
                       {"estMontant", estChampMontant(c.cle, c.type)}};
    if (c.automatique == Generateur::codeReference) champ["auto"] = "code";
    if (c.automatique == Generateur::aujourdhui) champ["auto"] = "aujourdhui";
    if (!c.options.empty()) champ["options"] = textes(c.options);
    if (!c.reference.empty()) champ["reference"] = c.reference;
    champs.emplace_back(std::move(champ));
  }
  json::array indicateurs;
  for (const Indicateur& i : m.indicateurs)
    indicateurs.emplace_back(json::object{{"libelle", i.libelle}, {"estMontant", i.estMontant}});
  json::array documents;
  for (const DocumentModule& d : m.documents) {
    documents.emplace_back(json::object{{"id", d.id}, {"nom", d.nom}, {"format", "A4"}, {"signable", d.signable}});
  }
  return {{"id", m.id},
          {"nom", m.nom},
          {"nomCourt", m.nomCourt},
          {"icone", m.icone},
          {"table", m.table},
          {"objetCentral", m.objetCentral},
          {"prefixe", m.prefixe},
          {"champs", std::move(champs)},
          {"colonnes", textes(m.colonnes)},
          {"triDefaut", {{"colonne", m.triDefaut.colonne}, {"sens", m.triDefaut.sens}}},
          {"indicateurs", std::move(indicateurs)},
          {"documents", std::move(documents)},
          {"remplisParLignes", textes(m.remplisParLignes)},
          {"formation", m.formation},
          {"reserveAuxGestionnaires", m.reserveAuxGestionnaires},
          {"ecritParSesActions", m.ecritParSesActions},
          {"exemples", m.exemples}};
}

//! The module named by an `id` ("module1") or a `table`.
const Module* moduleNomme(std::string_view nom) {
  const Module* m = moduleParId(nom);
  return m != nullptr ? m : moduleParTable(nom);
}

json::object moduleInconnu(std::string_view nom) { return echec("Module inconnu : « " + std::string(nom) + " »."); }

json::object opCatalogue(const Arguments&) {
  json::array modules;
  for (const Module& m : catalogue()) modules.emplace_back(definitionEnJson(m));
  return {{"ok", true}, {"modules", std::move(modules)}};
}

json::object opDefinitionModule(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"module", definitionEnJson(*m)}};
}

json::object opValeursInitiales(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  if (!validerDateFr(a.texte("aujourdhui")).valide) {
    return echec("L'argument « aujourdhui » doit être une date JJ/MM/AAAA valide.");
  }
  return {{"ok", true}, {"valeurs", valeursInitiales(*m, a.texte("aujourdhui"), a.texte("numero"))}};
}

json::object opNumeroSuivant(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const std::optional<int> annee = anneeDeNumero(a.texte("aujourdhui"));
  if (!annee) return echec("L'argument « aujourdhui » doit être une date JJ/MM/AAAA valide.");
  if (!estCodeAppareil(a.texte("appareil"))) return echec("Code d'appareil invalide.");
  json::object derniers = a.objet("derniers");
  NumeroReference numero{std::string(m->prefixe), *annee, std::string(a.texte("appareil")), 0};
  const std::string cle = cleCompteur(numero.prefixe, numero.annee);
  const std::optional<std::int64_t> compteur = compteurSuivant(nombreOuZero(derniers.if_contains(cle)));
  if (!compteur) return echec("Numérotation épuisée pour cette année sur cet appareil.");
  numero.compteur = *compteur;
  derniers[cle] = numero.compteur;
  return {{"ok", true}, {"numero", ecrireNumero(numero)}, {"derniers", std::move(derniers)}};
}

json::object opCalculerChamps(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"valeurs", calculerChamps(*m, a.objet("valeurs"))}};
}

json::object opEvaluerIndicateurs(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  std::vector<const json::object*> fiches;
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
    fiches.push_back(&fiche.get_object());
  }
  return {{"ok", true}, {"indicateurs", indicateursEnJson(evaluerIndicateurs(*m, fiches), a.texte("devise", "FCFA"))}};
}

std::optional<TypeChamp> typeNomme(std::string_view nom) {
  for (const TypeChamp t :
       {TypeChamp::texte, TypeChamp::textarea, TypeChamp::date, TypeChamp::select, TypeChamp::statut, TypeChamp::entier,
        TypeChamp::montant, TypeChamp::calcule, TypeChamp::reference, TypeChamp::lignes}) {
    if (nomType(t) == nom) return t;
  }
  return std::nullopt;
}

json::object typeInconnu(std::string_view type) {
  return echec("Type de champ inconnu : « " + std::string(type) + " ».");
}

json::object opCouleurStatut(const Arguments& a) {
  return {{"ok", true}, {"couleur", couleurStatut(a.texte("statut"))}};
}

json::object opCleAffichage(const Arguments& a) { return {{"ok", true}, {"cle", cleAffichage(a.objet("fiche"))}}; }

json::object opEstChampMontant(const Arguments& a) {
  const std::optional<TypeChamp> type = typeNomme(a.texte("type"));
  if (!type) return typeInconnu(a.texte("type"));
  return {{"ok", true}, {"montant", estChampMontant(a.texte("cle"), *type)}};
}

json::object verificationEnJson(const VerificationDate& v) {
  json::object resultat{{"ok", true}, {"valide", v.valide}};
  if (!v.iso.empty()) resultat["iso"] = v.iso;
  if (!v.message.empty()) resultat["message"] = v.message;
  return resultat;
}

json::object opValiderDateFr(const Arguments& a) { return verificationEnJson(validerDateFr(a.texte("texte"))); }

json::object opValiderDateEnCours(const Arguments& a) {
  return verificationEnJson(validerDateEnCours(a.texte("texte"), a.booleen("obligatoire")));
}

json::object opMasquerDateFr(const Arguments& a) { return {{"ok", true}, {"texte", masquerDateFr(a.texte("texte"))}}; }

json::object opSegmentDate(const Arguments& a) {
  const std::int64_t position = a.entier("position");
  const Segment s = segmentDate(position > 100 ? 100 : static_cast<int>(position < -1 ? -1 : position));
  return {{"ok", true}, {"debut", s.debut}, {"fin", s.fin}};
}

json::object opIsoVersFr(const Arguments& a) { return {{"ok", true}, {"texte", isoVersFr(a.texte("texte"))}}; }

json::object opAujourdhuiFr(const Arguments& a) {
  const std::int64_t annee = a.entier("annee");
  const std::int64_t mois = a.entier("mois");
  const std::int64_t jour = a.entier("jour");
  if (annee < 1 || annee > 9999 || mois < 1 || mois > 12 || jour < 1 ||
      jour > joursDansMois(static_cast<int>(annee), static_cast<int>(mois))) {
    return echec("La date locale donnée n'existe pas.");
  }
  return {{"ok", true},
          {"texte", aujourdhuiFr(static_cast<int>(annee), static_cast<int>(mois), static_cast<int>(jour))}};
}

json::object opFormaterMontant(const Arguments& a) {
  const json::value* valeur = a.valeur("valeur");
  return {{"ok", true},
          {"texte", formaterMontant(valeur != nullptr ? *valeur : json::value(), a.texte("devise", "FCFA"))}};
}

json::object opAfficherNombreSaisi(const Arguments& a) {
  const json::value* valeur = a.valeur("valeur");
  return {{"ok", true},
          {"texte", afficherNombreSaisi(valeur != nullptr ? *valeur : json::value(), a.booleen("focus"))}};
}

json::object opLireNombreSaisi(const Arguments& a) {
  return {{"ok", true}, {"valeur", lireNombreSaisi(a.texte("texte"))}};
}

json::object opPermissionsDuRole(const Arguments& a) {
  const Permissions& p = permissionsDuRole(a.texte("role"));
  // Within one register, writing and deleting follow what that register allows the role.
  const Module* module = a.texte("module").empty() ? nullptr : moduleNomme(a.texte("module"));
  const std::string refus = module != nullptr ? refusDeModification(*module, p) : std::string();
  json::object droits{{"ok", true},
                      {"libelle", p.libelle},
                      {"peutEcrire", p.peutEcrire && refus.empty()},
                      {"peutSupprimer", p.peutSupprimer && refus.empty()},
                      {"peutGererEquipe", p.peutGererEquipe},
                      {"peutGererParametres", p.peutGererParametres},
                      {"peutVoirAudit", p.peutVoirAudit}};
  if (!refus.empty()) droits["refus"] = refus;
  return droits;
}

json::object opLibelleDuRole(const Arguments& a) { return {{"ok", true}, {"libelle", libelleDuRole(a.texte("role"))}}; }

json::object opMessageInvitation(const Arguments& a) {
  return {{"ok", true},
          {"message", messageInvitation(a.texte("nomApplication"), a.objet("invitation"), a.texte("nomWifi"),
                                        a.texte("nomEmetteur"), a.entier("fuseau"))}};
}

json::object opLienInvitation(const Arguments& a) {
  return {{"ok", true}, {"lien", lienInvitation(a.texte("base"), a.texte("code"))}};
}

json::object opPaysDuCode(const Arguments& a) {
  return {{"ok", true}, {"pays", paysEnJson(paysDuCode(a.texte("code")))}};
}

json::object opListePays(const Arguments&) {
  json::array liste;
  for (const Pays& p : tableDesPays()) liste.emplace_back(paysEnJson(p));
  return {{"ok", true}, {"pays", std::move(liste)}};
}

json::object opFusionnerStructure(const Arguments& a) {
  return {{"ok", true}, {"structure", fusionnerStructure(a.valeur("stockee"))}};
}

json::object opChoisirPays(const Arguments& a) {
  return {{"ok", true}, {"structure", choisirPays(a.objet("structure"), a.texte("code"))}};
}

json::object opLirePreferencesAffichage(const Arguments& a) {
  const LectureAffichage lue =
      lirePreferencesAffichage(a.valeur("compte"), a.valeur("appareil"), a.booleen("telephone"));
  json::object resultat{{"ok", true},
                        {"hauteurChampPx", lue.valeurs.hauteurChampPx},
                        {"espacementLibellePx", lue.valeurs.espacementLibellePx}};
  if (lue.aReecrire) resultat["aReecrire"] = *lue.aReecrire;
  return resultat;
}

json::object opAppliquerPreferencesAffichage(const Arguments& a) {
  const json::value* choix = a.valeur("choixUtilisateur");
  EcritureAffichage e = appliquerPreferencesAffichage(
      a.valeur("hauteurChampPx"), a.valeur("espacementLibellePx"), a.valeur("compte"), a.valeur("appareil"),
      a.booleen("telephone"), choix != nullptr ? std::optional<bool>(choix->get_bool()) : std::nullopt);
  return {{"ok", true},
          {"hauteurChampPx", e.valeurs.hauteurChampPx},
          {"espacementLibellePx", e.valeurs.espacementLibellePx},
          {"stocke", std::move(e.stocke)}};
}

//! The fields a form shows: the given keys in their order, or every field of the module.
Resultat<std::vector<const Champ*>> champsDemandes(const Module& m, const Arguments& a) {
  std::vector<const Champ*> champs;
  const json::value* cles = a.valeur("cles");
  if (cles == nullptr) {
    for (const Champ& c : m.champs) champs.push_back(&c);
    return champs;
  }
  for (const json::value& cle : cles->get_array()) {
    const Champ* champ = cle.is_string() ? m.champ(cle.get_string()) : nullptr;
    if (champ == nullptr) return Erreur{"Champ inconnu dans « cles » : " + json::serialize(cle) + "."};
    champs.push_back(champ);
  }
  return champs;
}

json::object opPresentationChamp(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const Champ* champ = m->champ(a.texte("cle"));
  if (champ == nullptr) return echec("Champ inconnu : « " + std::string(a.texte("cle")) + " ».");
  const PresentationChamp p = presentationChamp(*champ, a.texte("devise", "FCFA"), a.texte("indicatif", "+242"));
  return {{"ok", true},
          {"libelleCourt", p.libelleCourt},
          {"libelleAffiche", p.libelleAffiche},
          {"libelleComplet", p.libelleComplet},
          {"aide", p.aide},
          {"exemple", p.exemple},
          {"infobulle", p.infobulle},
          {"largeurLibelle", p.largeurLibelle},
          {"demiLargeur", p.demiLargeur},
          {"telephone", estChampTelephone(*champ)}};
}

json::object opAgencementFormulaire(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const auto champs = champsDemandes(*m, a);
  if (!champs) return echec(champs.erreur());
  json::array places;
  for (const PlaceChamp& p : agencementFormulaire(*champs)) {
    places.emplace_back(json::object{{"cle", p.cle},
                                     {"profil", nomProfil(p.profil)},
                                     {"poids", p.poids},
                                     {"ligne", p.ligne},
                                     {"pourcentage", p.pourcentage}});
  }
  return {{"ok", true}, {"champs", std::move(places)}};
}

json::object opAgencementTelephone(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const auto champs = champsDemandes(*m, a);
  if (!champs) return echec(champs.erreur());
  const std::vector<bool> demi = agencementTelephone(*champs, a.texte("devise", "FCFA"));
  json::array largeurs;
  for (std::size_t i = 0; i < champs->size(); ++i) {
    largeurs.emplace_back(json::object{{"cle", (*champs)[i]->cle}, {"largeur", demi[i] ? "demi" : "pleine"}});
  }
  return {{"ok", true}, {"champs", std::move(largeurs)}};
}

json::object opPlacesFormulaire(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const auto champs = champsDemandes(*m, a);
  if (!champs) return echec(champs.erreur());
  const auto largeur = static_cast<int>(std::clamp<std::int64_t>(a.entier("largeurFenetre"), 0, 100000));
  json::array places;
  for (const PlaceAffichee& p : placesFormulaire(*champs, a.texte("devise", "FCFA"), largeur)) {
    places.emplace_back(json::object{{"cle", p.cle}, {"pourcentage", p.pourcentage}});
  }
  return {{"ok", true}, {"champs", std::move(places)}};
}

json::object opGrilleCalendrier(const Arguments& a) {
  const auto annee = static_cast<int>(std::clamp<std::int64_t>(a.entier("annee"), -100000, 100000));
  const auto mois = static_cast<int>(std::clamp<std::int64_t>(a.entier("mois"), -100, 100));
  const GrilleMois g = grilleCalendrier(annee, mois);
  json::array entetes;
  for (std::string_view e : entetesSemaine()) entetes.emplace_back(e);
  json::array nomsMois;
  for (int m = 1; m <= 12; ++m) nomsMois.emplace_back(nomDuMois(m));
  // The text each day stores when it is chosen.
  json::array dates;
  for (int jour = 1; jour <= g.jours; ++jour) dates.emplace_back(aujourdhuiFr(g.annee, g.mois, jour));
  return {{"ok", true},
          {"annee", g.annee},
          {"mois", g.mois},
          {"nomMois", nomDuMois(g.mois)},
          {"vides", g.vides},
          {"jours", g.jours},
          {"entetes", std::move(entetes)},
          {"nomsMois", std::move(nomsMois)},
          {"premiereAnnee", premiereAnneeCalendrier},
          {"derniereAnnee", derniereAnneeCalendrier},
          {"dates", std::move(dates)},
          {"jourChoisi", jourChoisi(g, a.texte("valeur"))}};
}

json::object opMoisCalendrier(const Arguments& a) {
  const auto annee = static_cast<int>(std::clamp<std::int64_t>(a.entier("annee"), -100000, 100000));
  const auto mois = static_cast<int>(std::clamp<std::int64_t>(a.entier("mois"), -100, 100));
  const MoisCalendrier m = moisAOuvrir(a.texte("valeur"), annee, mois);
  return {{"ok", true}, {"annee", m.annee}, {"mois", m.mois}};
}

json::object opValiderDateQuittee(const Arguments& a) {
  return verificationEnJson(validerDateQuittee(a.texte("texte"), a.booleen("obligatoire")));
}

json::object opAnneeDecalee(const Arguments& a) {
  const auto annee = static_cast<int>(std::clamp<std::int64_t>(a.entier("annee"), -100000, 100000));
  const auto pas = static_cast<int>(std::clamp<std::int64_t>(a.entier("pas"), -1000, 1000));
  return {{"ok", true}, {"annee", anneeDecalee(annee, pas)}};
}

json::object opAlignementParDefaut(const Arguments& a) {
  const std::optional<TypeChamp> type = typeNomme(a.texte("type"));
  if (!type) return typeInconnu(a.texte("type"));
  return {{"ok", true}, {"h", alignementParDefaut(a.texte("cle"), *type)}};
}

json::object opDispositionTable(const Arguments& a) {
  const json::object disposition = lireDispositionTable(a.valeur("stocke"), a.texte("module"));
  return {{"ok", true}, {"disposition", disposition}, {"nombreReglages", nombreReglages(disposition)}};
}

json::object opDispositionCellule(const Arguments& a) {
  const std::optional<TypeChamp> type = typeNomme(a.texte("type"));
  if (!type) return typeInconnu(a.texte("type"));
  const DispositionCellule d = dispositionCellule(a.objet("disposition"), a.texte("fiche"), a.texte("cle"), *type);
  return {{"ok", true}, {"h", d.h}, {"v", d.v}, {"pad", d.pad}, {"marge", d.marge}};
}

json::object opReglerDispositionTable(const Arguments& a) {
  std::optional<CibleTable> cible;
  if (const json::value* c = a.valeur("cible")) {
    const json::object& o = c->get_object();
    const json::value* fiche = o.if_contains("fiche");
    const json::value* cle = o.if_contains("cle");
    if (fiche == nullptr || !fiche->is_string() || cle == nullptr || !cle->is_string()) {
      return echec("L'argument « cible » doit porter les textes « fiche » et « cle ».");
    }
    cible = CibleTable{std::string(fiche->get_string()), std::string(cle->get_string())};
  }
  const std::string_view portee = a.texte("portee", "cellule");
  if (portee != "cellule" && portee != "colonne") return echec("Portée inconnue : « " + std::string(portee) + " ».");
  auto stocke = reglerDispositionTable(a.valeur("stocke"), a.texte("module"), cible,
                                       portee == "colonne" ? PorteeReglage::colonne : PorteeReglage::cellule,
                                       a.texte("propriete"), a.texte("valeur"));
  if (!stocke) return echec(stocke.erreur());
  return {{"ok", true}, {"stocke", std::move(stocke).valeur()}};
}

json::object opRetablirDispositionTable(const Arguments& a) {
  return {{"ok", true}, {"stocke", retablirDispositionTable(a.valeur("stocke"), a.texte("module"))}};
}

json::object opBrouillonPremierDemarrage(const Arguments& a) {
  return {{"ok", true}, {"brouillon", brouillonPremierDemarrage(a.valeur("sauvegarde"))}};
}

json::object opStructurePremierDemarrage(const Arguments& a) {
  return {{"ok", true}, {"structure", structurePremierDemarrage(a.objet("reponses"))}};
}

json::object opTextesCalcules(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"textes", textesCalcules(*m, a.objet("valeurs"), a.texte("devise", "FCFA"))}};
}

// ---------------------------------------------------------------- A4 documents

json::object opMetriquesPage(const Arguments& a) {
  const MetriquesPage m = metriquesPage(a.texte("orientation"));
  return {{"ok", true},
          {"largeurPt", m.largeurPt},
          {"hauteurPt", m.hauteurPt},
          {"largeurUtilePt", m.largeurUtilePt},
          {"margePt", m.margePt},
          {"margeCssMm", m.margeCssMm},
          {"maxColonnes", m.maxColonnes},
          {"maxChampsVierge", m.maxChampsVierge},
          {"taillePolicePt", m.taillePolicePt},
          {"lignesVierge", m.lignesVierge}};
}

json::object opOrientations(const Arguments& a) {
  json::object resultat{{"ok", true}, {"orientations", lireOrientations(a.valeur("stocke"))}};
  if (!a.texte("typeDocument").empty()) {
    resultat["orientation"] = orientationDe(a.valeur("stocke"), a.texte("typeDocument"));
    resultat["recommandee"] = orientationRecommandee(a.texte("typeDocument"));
  }
  return resultat;
}

json::object opMemoriserOrientation(const Arguments& a) {
  return {{"ok", true},
          {"orientations", memoriserOrientation(a.valeur("stocke"), a.texte("typeDocument"), a.texte("orientation"))}};
}

json::object opRetablirOrientations(const Arguments&) {
  return {{"ok", true}, {"orientations", orientationsParDefaut()}};
}

json::object opDecrireDocument(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const std::string_view type = a.texte("typeDocument");
  if (type != "fiche" && type != "liste") return echec("Type de document inconnu : « " + std::string(type) + " ».");
  std::vector<const json::object*> fiches;
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
    fiches.push_back(&fiche.get_object());
  }
  if (type == "fiche" && fiches.size() != 1) return echec("Une fiche A4 décrit exactement une fiche.");
  const json::object structure = fusionnerStructure(a.valeur("structure"));
  // The module's own layout, read through the same rules as the stored object of every module.
  const json::value* propre = a.valeur("disposition");
  const json::value stocke = propre != nullptr ? json::value(json::object{{m->id, *propre}}) : json::value();
  const json::object disposition = lireDispositionTable(&stocke, m->id);
  const ContexteDocument contexte{structure, std::string(a.texte("aujourdhui"))};
  return {{"ok", true},
          {"document", decrireDocument(*m, fiches, a.texte("titre"), a.texte("orientation", "portrait"), type, contexte,
                                       disposition)}};
}

json::object opDecrireFicheVierge(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const json::object structure = fusionnerStructure(a.valeur("structure"));
  FicheVierge vierge = decrireFicheVierge(*m, a.texte("orientation"), {structure, std::string(a.texte("aujourdhui"))});
  return {{"ok", true}, {"document", std::move(vierge.document)}, {"nomFichier", vierge.nomFichier}};
}

json::object opNomFichierExport(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const json::value* fiche = a.valeur("fiche");
  const json::object* objet = fiche != nullptr ? fiche->if_object() : nullptr;
  return {{"ok", true}, {"texte", nomFichierExport(*m, objet, a.texte("aujourdhui"), a.texte("extension", "pdf"))}};
}

json::object opEcrireCsv(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  std::vector<const json::object*> fiches;
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
    fiches.push_back(&fiche.get_object());
  }
  return {{"ok", true}, {"texte", ecrireCsv(*m, fiches)}, {"nombre", fiches.size()}};
}

json::object opLireCsv(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  LectureCsv lecture = lireCsv(*m, a.texte("texte"), a.texte("aujourdhui"));
  // Nothing to import is an answer, not a fault: the screen shows the message as it is.
  if (!lecture.erreur.empty()) return {{"ok", true}, {"fiches", json::array()}, {"message", lecture.erreur}};
  json::array fiches;
  fiches.reserve(lecture.fiches.size());
  for (json::object& fiche : lecture.fiches) fiches.emplace_back(std::move(fiche));
  return {{"ok", true}, {"fiches", std::move(fiches)}};
}

json::object opRecapitulatifWhatsApp(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const Recapitulatif recap = recapitulatifWhatsApp(*m, a.objet("fiche"), fusionnerStructure(a.valeur("structure")));
  return {{"ok", true}, {"texte", recap.texte}, {"numero", recap.numero}};
}

json::object opConstruireDescriptionPdf(const Arguments& a) {
  return {{"ok", true}, {"definition", construireDescriptionPdf(a.objet("document"))}};
}

json::object opConstruirePageImpression(const Arguments& a) {
  return {{"ok", true}, {"html", construirePageImpression(a.objet("document"))}};
}

Resultat<std::vector<const json::object*>> objetsDe(const json::array& liste, std::string_view nom) {
  std::vector<const json::object*> objets;
  for (const json::value& v : liste) {
    if (!v.is_object()) return Erreur{"L'argument « " + std::string(nom) + " » doit être une liste d'objets."};
    objets.push_back(&v.get_object());
  }
  return objets;
}

//! Pages without WebCrypto derive here, a slice at a time so that they can show progress; the
//! state between two slices is the last HMAC and the running XOR.
json::object opDeriverSecret(const Arguments& a) {
  constexpr std::int64_t maxIterations = 10'000'000;
  const std::int64_t iterations = a.entier("iterations");
  if (iterations < 1 || iterations > maxIterations) return echec("Nombre d'itérations hors bornes.");
  std::string sel;
  if (!depuisHex(a.texte("sel_hex"), sel)) return echec("Sel hexadécimal invalide.");
  const std::string_view secret = a.texte("secret");
  const HmacSha256 hmac({reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()});
  EtapePbkdf2 etape;
  if (const json::value* suite = a.valeur("etape"); suite != nullptr && suite->is_object()) {
    std::string u, t;
    const std::int64_t faites = entierPositif(suite->get_object().if_contains("faites")).value_or(0);
    if (!depuisHex(texteOu(suite->get_object(), "u_hex"), u) || !depuisHex(texteOu(suite->get_object(), "t_hex"), t) ||
        u.size() != 32 || t.size() != 32 || faites < 1 || faites > iterations) {
      return echec("Étape de dérivation invalide.");
    }
    std::memcpy(etape.u.data(), u.data(), 32);
    std::memcpy(etape.t.data(), t.data(), 32);
    etape.faites = static_cast<std::uint32_t>(faites);
  } else {
    etape = debuterPbkdf2(hmac, {reinterpret_cast<const std::uint8_t*>(sel.data()), sel.size()});
  }
  // One call does a bounded amount of work whatever it is asked: the page slices anyway.
  constexpr std::int64_t maxTranche = 200'000;
  const std::int64_t tranche = std::min(a.entier("tranche", maxTranche), maxTranche);
  const std::int64_t jusqua = std::min<std::int64_t>(iterations, etape.faites + std::max<std::int64_t>(tranche, 1));
  poursuivrePbkdf2(hmac, etape, static_cast<std::uint32_t>(jusqua));
  json::object resultat{
      {"ok", true},
      {"termine", jusqua == iterations},
      {"etape",
       {{"u_hex", enHex(etape.u)}, {"t_hex", enHex(etape.t)}, {"faites", static_cast<std::int64_t>(etape.faites)}}}};
  if (jusqua == iterations) resultat["hex"] = enHex(etape.t);
  return resultat;
}

json::object opNormaliserRecherche(const Arguments& a) {
  return {{"ok", true}, {"texte", normaliserRecherche(a.texte("texte"))}};
}

//! The tables a phone received, kept inside the core: each keystroke of a search then runs over
//! them without the records crossing the boundary again. Replaced whole when the phone's copy
//! changes; the host never uses them.
std::map<std::string, TableListe, std::less<>>& tablesGardees() {
  static std::map<std::string, TableListe, std::less<>> tables;
  return tables;
}

//! The request of a list as the operations take it.
RequeteListe requeteListe(const Module& module, const Arguments& a) {
  RequeteListe requete;
  requete.module = module.id;
  requete.recherche = a.texte("recherche");
  requete.filtre = a.texte("filtre", "TOUS");
  requete.tri = lireTri(a.valeur("tri"));
  requete.debut = static_cast<std::size_t>(std::max<std::int64_t>(0, a.entier("debut", 0)));
  requete.nombre = static_cast<std::size_t>(std::max<std::int64_t>(0, a.entier("nombre", 50)));
  requete.identifiants = a.booleen("identifiants");
  requete.peutEcrire = a.booleen("peutEcrire", true);
  requete.devise = a.texte("devise", "FCFA");
  return requete;
}

json::object pageEnJson(PageListe page, bool identifiants) {
  json::object resultat{{"ok", true},
                        {"total", page.total},
                        {"lignes", std::move(page.lignes)},
                        {"entete", std::move(page.entete)},
                        {"indicateurs", std::move(page.indicateurs)},
                        {"totalTelephone", std::move(page.totalTelephone)}};
  if (identifiants) resultat["ids"] = std::move(page.ids);
  return resultat;
}

json::object opGarderTable(const Arguments& a) {
  const Module* m = moduleParTable(a.texte("table"));
  if (m == nullptr) return echec("Table inconnue : « " + std::string(a.texte("table")) + " ».");
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
  }
  TableListe table = TableListe::depuis(*m, a.liste("fiches"));
  // A phone searches from its first keystroke: the texts are made now, while the table arrives.
  table.preparerRecherche();
  const std::size_t nombre = table.taille();
  tablesGardees().insert_or_assign(std::string(m->table), std::move(table));
  return {{"ok", true}, {"nombre", nombre}};
}

json::object opListeGardee(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  auto trouvee = tablesGardees().find(m->table);
  if (trouvee == tablesGardees().end()) trouvee = tablesGardees().emplace(m->table, TableListe(*m)).first;
  const RequeteListe requete = requeteListe(*m, a);
  return pageEnJson(trouvee->second.page(requete), requete.identifiants);
}

//! The same page over records sent along, every id of the shown rows and no row itself.
json::object opCalculerListe(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  if (auto fiches = objetsDe(a.liste("fiches"), "fiches"); !fiches) return echec(fiches.erreur());
  RequeteListe requete = requeteListe(*m, a);
  requete.nombre = 0;
  requete.identifiants = true;
  json::object page = pageEnJson(TableListe::depuis(*m, a.liste("fiches")).page(requete), true);
  page.erase("total");
  page.erase("lignes");
  return page;
}

json::object opColonnesTelephone(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  json::array colonnes;
  for (const ColonneTelephone& c : colonnesTelephone(*m)) {
    colonnes.emplace_back(
        json::object{{"cle", c.cle}, {"entete", c.entete}, {"alignement", c.alignement}, {"montant", c.montant}});
  }
  return {{"ok", true}, {"colonnes", std::move(colonnes)}};
}

json::object opVueFiche(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const VueFiche vue = vueFiche(*m, a.objet("fiche"), a.texte("devise", "FCFA"));
  json::array champs;
  for (const ChampFiche& c : vue.champs) {
    champs.emplace_back(
        json::object{{"cle", c.cle}, {"libelle", c.libelle}, {"valeur", c.valeur}, {"pleineLargeur", c.pleineLargeur}});
  }
  return {{"ok", true},
          {"titre", vue.titre},
          {"version", vue.version},
          {"statut", vue.statut},
          {"champs", std::move(champs)}};
}

json::object opValiderFormulaire(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  json::object erreurs;
  for (const auto& [cle, message] : validerFormulaire(*m, a.objet("valeurs"), a.texte("devise", "FCFA"))) {
    erreurs[cle] = message;
  }
  const bool valide = erreurs.empty();
  return {{"ok", true}, {"valide", valide}, {"erreurs", std::move(erreurs)}};
}

json::object opFicheAEcrire(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"fiche", ficheAEcrire(*m, a.objet("valeurs"), a.texte("id"))}};
}

json::object opCopierPrixReference(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const auto fiches = objetsDe(a.liste("fiches"), "fiches");
  if (!fiches) return echec(fiches.erreur());
  return {{"ok", true}, {"valeurs", copierPrixReference(*m, a.texte("cle"), a.objet("valeurs"), *fiches)}};
}

json::object opChampsCreationRapide(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  json::array cles;
  for (const Champ* c : champsCreationRapide(*m)) cles.emplace_back(c->cle);
  return {{"ok", true}, {"cles", std::move(cles)}};
}

json::object opVerifierCreationRapide(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const std::string message = verifierCreationRapide(*m, a.objet("valeurs"));
  json::object resultat{{"ok", true}, {"valide", message.empty()}};
  if (!message.empty()) resultat["message"] = message;
  return resultat;
}

json::object opOperations(const Arguments&) {
  json::array liste;
  for (const Operation& o : operationsDuCoeur()) {
    json::array arguments;
    for (const Argument& arg : o.arguments) {
      arguments.emplace_back(
          json::object{{"nom", arg.nom}, {"type", nomTypeArgument(arg.type)}, {"obligatoire", arg.obligatoire}});
    }
    liste.emplace_back(json::object{{"nom", o.nom}, {"arguments", std::move(arguments)}, {"resultat", o.resultat}});
  }
  return {{"ok", true}, {"operations", std::move(liste)}};
}

constexpr std::string_view roleModule = "`id` (\"module1\") ou `table` du module";

}  // namespace

const std::vector<Operation>& operationsDuCoeur() {
  static const std::vector<Operation> communes = {
      // Catalogue
      {"catalogue",
       "Les cinq définitions de modules, dans l'ordre du catalogue, sans les formules.",
       {},
       "{ok, modules: [définition]}",
       opCatalogue},
      {"definitionModule",
       "Une définition, cherchée par `id` ou par `table`.",
       {{"module", A::texte, true, roleModule}},
       "{ok, module}",
       opDefinitionModule},
      {"valeursInitiales",
       "Valeurs initiales d'une nouvelle fiche.",
       {{"module", A::texte, true, roleModule},
        {"aujourdhui", A::texte, true, "date locale du jour, JJ/MM/AAAA"},
        {"numero", A::texte, false, "code de référence attribué par l'appareil (vide : donné à l'enregistrement)"}},
       "{ok, valeurs}",
       opValeursInitiales},
      {"numeroSuivant",
       "Prochain code de référence d'un appareil qui numérote seul (un téléphone) et ses compteurs mis à jour.",
       {{"module", A::texte, true, roleModule},
        {"aujourdhui", A::texte, true, "date locale du jour, JJ/MM/AAAA"},
        {"appareil", A::texte, true, "code de l'appareil (\"B\", …)"},
        {"derniers", A::objet, false, "dernier compteur par préfixe et année ({\"DEP-26\": 41})"}},
       "{ok, numero, derniers}",
       opNumeroSuivant},
      {"calculerChamps",
       "Copie des valeurs avec chaque champ calculé mis à jour, dans l'ordre des champs.",
       {{"module", A::texte, true, roleModule}, {"valeurs", A::objet, true, "valeurs de la fiche"}},
       "{ok, valeurs}",
       opCalculerChamps},
      {"evaluerIndicateurs",
       "Chiffres clés sur les fiches affichées (les exemples ne comptent que s'ils sont seuls).",
       {{"module", A::texte, true, roleModule},
        {"fiches", A::liste, true, "fiches affichées (objets)"},
        {"devise", A::texte, false, "libellé de devise des montants, \"FCFA\" par défaut"}},
       "{ok, indicateurs: [{libelle, valeur, estMontant, texte}]}",
       opEvaluerIndicateurs},
      {"couleurStatut",
       "Classe de couleur d'un statut.",
       {{"statut", A::texte, true, "texte du statut"}},
       "{ok, couleur: \"vert\"|\"orange\"|\"rouge\"|\"gris\"|\"neutre\"}",
       opCouleurStatut},
      {"cleAffichage",
       "Texte qui désigne une fiche.",
       {{"fiche", A::objet, true, "la fiche"}},
       "{ok, cle}",
       opCleAffichage},
      {"estChampMontant",
       "Le champ s'affiche-t-il et se totalise-t-il comme un montant ?",
       {{"cle", A::texte, true, "clé du champ"}, {"type", A::texte, true, "genre du champ"}},
       "{ok, montant}",
       opEstChampMontant},
      // Dates, nombres et montants
      {"validerDateFr",
       "Vérification complète d'une date JJ/MM/AAAA.",
       {{"texte", A::texte, true, "texte saisi"}},
       "{ok, valide, iso?, message?}",
       opValiderDateFr},
      {"validerDateEnCours",
       "Vérification pendant la saisie d'une date.",
       {{"texte", A::texte, true, "texte saisi"}, {"obligatoire", A::booleen, true, "la date est-elle exigée"}},
       "{ok, valide, iso?, message?}",
       opValiderDateEnCours},
      {"masquerDateFr",
       "Masque de saisie d'une case date.",
       {{"texte", A::texte, true, "contenu brut de la case"}},
       "{ok, texte}",
       opMasquerDateFr},
      {"segmentDate",
       "Segment jour, mois ou année sous le curseur.",
       {{"position", A::entier, true, "position du curseur"}},
       "{ok, debut, fin}",
       opSegmentDate},
      {"isoVersFr",
       "Forme JJ/MM/AAAA d'une date ISO ; autre texte inchangé.",
       {{"texte", A::texte, true, "texte"}},
       "{ok, texte}",
       opIsoVersFr},
      {"aujourdhuiFr",
       "Date locale en JJ/MM/AAAA.",
       {{"annee", A::entier, true, "année locale"},
        {"mois", A::entier, true, "mois, 1 à 12"},
        {"jour", A::entier, true, "jour du mois"}},
       "{ok, texte}",
       opAujourdhuiFr},
      {"formaterMontant",
       "Texte d'un montant arrondi à l'unité, groupé par trois, suivi de la devise.",
       {{"valeur", A::valeur, true, "valeur lue comme nombre (0 sinon)"},
        {"devise", A::texte, false, "libellé de devise, \"FCFA\" par défaut"}},
       "{ok, texte}",
       opFormaterMontant},
      {"afficherNombreSaisi",
       "Texte montré dans une case nombre.",
       {{"valeur", A::valeur, true, "valeur stockée"}, {"focus", A::booleen, true, "la case a-t-elle le focus"}},
       "{ok, texte}",
       opAfficherNombreSaisi},
      {"lireNombreSaisi",
       "Valeur d'une case nombre après une frappe : entier ou texte vide.",
       {{"texte", A::texte, true, "contenu brut de la case"}},
       "{ok, valeur}",
       opLireNombreSaisi},
      // Rôles
      {"permissionsDuRole",
       "Libellé et droits d'un rôle, dans un registre quand `module` le nomme (refus : pourquoi il ne s'y "
       "modifie pas).",
       {{"role", A::texte, true, "texte du rôle"}, {"module", A::texte, false, "`id` ou `table` d'un registre"}},
       "{ok, libelle, peutEcrire, peutSupprimer, peutGererEquipe, peutGererParametres, peutVoirAudit, refus?}",
       opPermissionsDuRole},
      {"libelleDuRole",
       "Libellé d'un rôle.",
       {{"role", A::texte, true, "texte du rôle"}},
       "{ok, libelle}",
       opLibelleDuRole},
      // Équipe
      {"messageInvitation",
       "Message d'invitation d'un collaborateur (dix-huit lignes), heure d'expiration locale.",
       {{"nomApplication", A::texte, true, "nom de l'application"},
        {"invitation", A::objet, true, "invitation"},
        {"nomWifi", A::texte, true, "nom du Wi-Fi (vide : « le réseau Wi-Fi de l'équipe »)"},
        {"nomEmetteur", A::texte, true, "nom complet du compte connecté"},
        {"fuseau", A::entier, true, "décalage local en minutes par rapport à UTC (est positif)"}},
       "{ok, message}",
       opMessageInvitation},
      {"lienInvitation",
       "Lien d'une invitation : « {base}/rejoindre-equipe?invite={code} », barres finales de la base retirées.",
       {{"base", A::texte, true, "adresse de base"}, {"code", A::texte, true, "code à 6 chiffres"}},
       "{ok, lien}",
       opLienInvitation},
      // Identité
      {"paysDuCode",
       "Ligne de la table des pays (\"CG\" pour un code inconnu).",
       {{"code", A::texte, true, "code pays"}},
       "{ok, pays: {nom, code, indicatif, devise, deviseAffichee, libelle}}",
       opPaysDuCode},
      {"listePays", "La table des pays dans son ordre.", {}, "{ok, pays: [pays]}", opListePays},
      {"fusionnerStructure",
       "Identité stockée fusionnée sur les valeurs par défaut.",
       {{"stockee", A::valeur, false, "objet stocké, s'il y en a un"}},
       "{ok, structure}",
       opFusionnerStructure},
      {"choisirPays",
       "Identité après le choix d'un pays dans la liste : code, devise affichée et mentions du pays, qui remplacent "
       "les mentions saisies.",
       {{"structure", A::objet, true, "identité en cours"}, {"code", A::texte, true, "code pays choisi"}},
       "{ok, structure}",
       opChoisirPays},
      {"lirePreferencesAffichage",
       "Hauteur des champs et écart libellé en vigueur, lus dans l'objet du compte, sinon dans celui de "
       "l'appareil (valeur absente, non numérique ou 0 : celle par défaut ; bornes 40–56 et 2–16) ; sur "
       "téléphone, 44/8 non choisis par l'utilisateur deviennent 40/2, à réécrire.",
       {{"telephone", A::booleen, true, "disposition téléphone"},
        {"compte", A::valeur, false, "objet stocké sous la clé du compte"},
        {"appareil", A::valeur, false, "objet stocké sous la clé de l'appareil"}},
       "{ok, hauteurChampPx, espacementLibellePx, aReecrire?}",
       opLirePreferencesAffichage},
      {"appliquerPreferencesAffichage",
       "Valeurs bornées et objet à stocker sous la clé de l'appareil et celle du compte.",
       {{"telephone", A::booleen, true, "disposition téléphone"},
        {"hauteurChampPx", A::valeur, true, "hauteur des champs"},
        {"espacementLibellePx", A::valeur, true, "écart entre libellé et champ"},
        {"compte", A::valeur, false, "objet stocké sous la clé du compte"},
        {"appareil", A::valeur, false, "objet stocké sous la clé de l'appareil"},
        {"choixUtilisateur", A::booleen, false,
         "vrai quand l'utilisateur règle les curseurs, faux quand il rétablit les valeurs par défaut ; absent, "
         "le drapeau stocké est gardé"}},
       "{ok, hauteurChampPx, espacementLibellePx, stocke}",
       opAppliquerPreferencesAffichage},
      {"brouillonPremierDemarrage",
       "Valeurs du formulaire de premier démarrage, reprises de la progression enregistrée quand elle en a.",
       {{"sauvegarde", A::valeur, false, "objet « tavrin-assistant-draft-v1 », s'il y en a un"}},
       "{ok, brouillon: {etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, "
       "signataireFonction}}",
       opBrouillonPremierDemarrage},
      {"structurePremierDemarrage",
       "Identité de l'entreprise faite des réponses du premier démarrage (textes rognés, valeurs par défaut, "
       "devise et mentions du pays).",
       {{"reponses", A::objet, true, "nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction"}},
       "{ok, structure}",
       opStructurePremierDemarrage},
      // Form and list layout
      {"presentationChamp",
       "Libellé court, aide, exemple, infobulle et largeur d'un champ.",
       {{"module", A::texte, true, roleModule},
        {"cle", A::texte, true, "clé du champ"},
        {"devise", A::texte, false, "libellé de devise, \"FCFA\" par défaut"},
        {"indicatif", A::texte, false, "indicatif du pays pour l'exemple d'un téléphone, \"+242\" par défaut"}},
       "{ok, libelleCourt, libelleAffiche, libelleComplet, aide, exemple, infobulle, largeurLibelle, demiLargeur, "
       "telephone}",
       opPresentationChamp},
      {"agencementFormulaire",
       "Rangs pondérés d'un formulaire (fenêtres d'au moins 768 pixels).",
       {{"module", A::texte, true, roleModule}, {"cles", A::liste, false, "champs montrés, dans l'ordre (tous sinon)"}},
       "{ok, champs: [{cle, profil, poids, ligne, pourcentage}]}",
       opAgencementFormulaire},
      {"agencementTelephone",
       "Demi-largeur ou pleine largeur de chaque champ sur téléphone.",
       {{"module", A::texte, true, roleModule},
        {"cles", A::liste, false, "champs montrés, dans l'ordre (tous sinon)"},
        {"devise", A::texte, false, "libellé de devise"}},
       "{ok, champs: [{cle, largeur: \"demi\"|\"pleine\"}]}",
       opAgencementTelephone},
      {"placesFormulaire",
       "Part de la largeur de chaque champ selon la fenêtre : rangs pondérés dès 768 pixels, pleine largeur de 640 "
       "à 767, paires de demi-largeurs jusqu'à 639.",
       {{"module", A::texte, true, roleModule},
        {"cles", A::liste, false, "champs montrés, dans l'ordre (tous sinon)"},
        {"devise", A::texte, false, "libellé de devise"},
        {"largeurFenetre", A::entier, true, "largeur de la fenêtre en pixels"}},
       "{ok, champs: [{cle, pourcentage}]}",
       opPlacesFormulaire},
      {"grilleCalendrier",
       "Grille d'un mois du calendrier (semaines du lundi, années 1920 à 2050), le texte de chaque jour et "
       "le jour de la date du champ.",
       {{"annee", A::entier, true, "année"},
        {"mois", A::entier, true, "mois, 1 à 12"},
        {"valeur", A::texte, false, "texte du champ date"}},
       "{ok, annee, mois, nomMois, vides, jours, entetes, nomsMois, premiereAnnee, derniereAnnee, dates, jourChoisi}",
       opGrilleCalendrier},
      {"moisCalendrier",
       "Mois montré à l'ouverture du calendrier : celui de la date du champ quand elle est valide, sinon le mois "
       "donné.",
       {{"valeur", A::texte, true, "texte du champ date"},
        {"annee", A::entier, true, "année courante"},
        {"mois", A::entier, true, "mois courant, 1 à 12"}},
       "{ok, annee, mois}",
       opMoisCalendrier},
      {"validerDateQuittee",
       "Vérification d'une case date qu'on quitte : vide, refusée seulement si la date est exigée ; remplie, "
       "vérification complète.",
       {{"texte", A::texte, true, "texte de la case"}, {"obligatoire", A::booleen, true, "la date est-elle exigée"}},
       "{ok, valide, iso?, message?}",
       opValiderDateQuittee},
      {"anneeDecalee",
       "Année après « -10a » ou « +10a », bornée à 1920–2050.",
       {{"annee", A::entier, true, "année montrée"}, {"pas", A::entier, true, "-10 ou +10"}},
       "{ok, annee}",
       opAnneeDecalee},
      {"alignementParDefaut",
       "Alignement horizontal d'une colonne sans réglage.",
       {{"cle", A::texte, true, "clé du champ"}, {"type", A::texte, true, "genre du champ"}},
       "{ok, h: \"left\"|\"center\"|\"right\"}",
       opAlignementParDefaut},
      {"dispositionTable",
       "Disposition d'un module lue dans l'objet stocké (valeurs inconnues écartées).",
       {{"module", A::texte, true, "`id` du module"}, {"stocke", A::valeur, false, "objet « tavrin-table-align-v1 »"}},
       "{ok, disposition: {densiteGlobale, colonnes, cellules}, nombreReglages}",
       opDispositionTable},
      {"dispositionCellule",
       "Disposition effective d'une cellule.",
       {{"disposition", A::objet, true, "disposition du module"},
        {"fiche", A::texte, true, "id de la fiche, « __header__ » pour l'en-tête"},
        {"cle", A::texte, true, "clé du champ"},
        {"type", A::texte, true, "genre du champ"}},
       "{ok, h, v, pad, marge}",
       opDispositionCellule},
      {"reglerDispositionTable",
       "Objet stocké après un réglage de l'outil « Alignement » sur une cellule, une colonne ou, sans cible, "
       "les marges du tableau.",
       {{"module", A::texte, true, "`id` du module"},
        {"stocke", A::valeur, false, "objet « tavrin-table-align-v1 »"},
        {"cible", A::objet, false, "{fiche, cle} ; fiche « __header__ » pour l'en-tête"},
        {"portee", A::texte, false, "cellule (par défaut) ou colonne"},
        {"propriete", A::texte, true, "h, v ou pad"},
        {"valeur", A::texte, true, "left, center, right ; top, middle, bottom ; compact, normal, confort"}},
       "{ok, stocke}",
       opReglerDispositionTable},
      {"retablirDispositionTable",
       "Objet stocké sans la disposition du module (« Réinitialiser »).",
       {{"module", A::texte, true, "`id` du module"}, {"stocke", A::valeur, false, "objet « tavrin-table-align-v1 »"}},
       "{ok, stocke}",
       opRetablirDispositionTable},
      // A4 documents
      {"metriquesPage",
       "Géométrie d'une page A4 dans une orientation.",
       {{"orientation", A::texte, true, "portrait ou landscape"}},
       "{ok, largeurPt, hauteurPt, largeurUtilePt, margePt, margeCssMm, maxColonnes, maxChampsVierge, "
       "taillePolicePt, lignesVierge}",
       opMetriquesPage},
      {"lireOrientations",
       "Préférences d'orientation lues avec leurs valeurs par défaut (et celle d'un genre de document).",
       {{"stocke", A::valeur, false, "objet « tavrin-doc-orientation-v1 »"},
        {"typeDocument", A::texte, false, "fiche, liste, vierge ou contrat"}},
       "{ok, orientations, orientation?, recommandee?}",
       opOrientations},
      {"memoriserOrientation",
       "Préférences à enregistrer après le choix d'une orientation.",
       {{"stocke", A::valeur, false, "objet stocké"},
        {"typeDocument", A::texte, true, "genre de document"},
        {"orientation", A::texte, true, "portrait ou landscape"}},
       "{ok, orientations}",
       opMemoriserOrientation},
      {"retablirOrientations",
       "Préférences d'orientation par défaut.",
       {},
       "{ok, orientations}",
       opRetablirOrientations},
      {"decrireDocument",
       "Document A4 d'une fiche ou d'un état de plusieurs fiches.",
       {{"module", A::texte, true, roleModule},
        {"fiches", A::liste, true, "fiches (objets)"},
        {"titre", A::texte, true, "titre du document"},
        {"orientation", A::texte, true, "portrait ou landscape"},
        {"typeDocument", A::texte, true, "fiche ou liste"},
        {"structure", A::valeur, false, "identité de l'entreprise"},
        {"disposition", A::valeur, false, "disposition du tableau du module"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"}},
       "{ok, document}",
       opDecrireDocument},
      {"decrireFicheVierge",
       "Fiche de saisie vierge d'un module.",
       {{"module", A::texte, true, roleModule},
        {"structure", A::valeur, false, "identité de l'entreprise"},
        {"orientation", A::texte, true, "portrait ou landscape"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"}},
       "{ok, document, nomFichier}",
       opDecrireFicheVierge},
      {"nomFichierExport",
       "Nom d'un fichier exporté, en français et daté : une fiche par son numéro, une liste par son registre.",
       {{"module", A::texte, true, roleModule},
        {"fiche", A::valeur, false, "la fiche exportée seule (son numéro nomme le fichier)"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"},
        {"extension", A::texte, false, "\"pdf\" par défaut, ou \"csv\""}},
       "{ok, texte}",
       opNomFichierExport},
      {"ecrireCsv",
       "Texte du fichier CSV de fiches d'un module (BOM, « ; », CR LF, formules neutralisées).",
       {{"module", A::texte, true, roleModule}, {"fiches", A::liste, true, "fiches (objets), dans l'ordre affiché"}},
       "{ok, texte, nombre}",
       opEcrireCsv},
      {"lireCsv",
       "Fiches nouvelles lues d'un fichier CSV pour un module, champs calculés et automatiques remplis.",
       {{"module", A::texte, true, roleModule},
        {"texte", A::texte, true, "contenu du fichier"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"}},
       "{ok, fiches, message?}",
       opLireCsv},
      {"recapitulatifWhatsApp",
       "Récapitulatif WhatsApp d'une fiche et le numéro de la fiche (vide sans téléphone).",
       {{"module", A::texte, true, roleModule},
        {"fiche", A::objet, true, "fiche"},
        {"structure", A::valeur, false, "identité de l'entreprise"}},
       "{ok, texte, numero}",
       opRecapitulatifWhatsApp},
      {"construireDescriptionPdf",
       "Description déclarative du PDF d'un document A4.",
       {{"document", A::objet, true, "document A4"}},
       "{ok, definition}",
       opConstruireDescriptionPdf},
      {"construirePageImpression",
       "Page HTML d'impression d'un document A4.",
       {{"document", A::objet, true, "document A4"}},
       "{ok, html}",
       opConstruirePageImpression},
      // List and form rules
      {"deriverSecret",
       "PBKDF2-HMAC-SHA-256 (32 octets) d'un secret, par tranches d'itérations pour montrer l'avancement.",
       {{"secret", A::texte, true, "secret (UTF-8)"},
        {"sel_hex", A::texte, true, "sel en hexadécimal"},
        {"iterations", A::entier, true, "nombre total d'itérations"},
        {"tranche", A::entier, false, "itérations de cet appel (200 000 au plus, et par défaut)"},
        {"etape", A::objet, false, "{u_hex, t_hex, faites} rendu par l'appel précédent"}},
       "{ok, termine, etape, hex?}",
       opDeriverSecret},
      {"normaliserRecherche",
       "Texte de recherche normalisé (accents retirés, minuscules, rogné).",
       {{"texte", A::texte, true, "texte saisi"}},
       "{ok, texte}",
       opNormaliserRecherche},
      {"calculerListe",
       "Lignes affichées d'un module (filtre, recherche, tri), en-tête, indicateurs et ligne de total.",
       {{"module", A::texte, true, roleModule},
        {"fiches", A::liste, true, "fiches chargées (objets)"},
        {"recherche", A::texte, false, "texte de recherche"},
        {"filtre", A::texte, false, "statut, ou \"TOUS\""},
        {"tri", A::objet, false, "{colonne, sens: \"asc\"|\"desc\"}"},
        {"peutEcrire", A::booleen, false, "le rôle peut-il écrire (\" · Lecture seule\" sinon)"},
        {"devise", A::texte, false, "libellé de devise"}},
       "{ok, ids, entete, indicateurs, totalTelephone}",
       opCalculerListe},
      {"garderTable",
       "Garde dans le cœur les fiches reçues d'une table (téléphone) : les listes les lisent sans les recopier.",
       {{"table", A::texte, true, "table d'un module"}, {"fiches", A::liste, true, "fiches reçues (objets)"}},
       "{ok, nombre}",
       opGarderTable},
      {"listeGardee",
       "Une page des lignes affichées d'un module sur les fiches gardées par garderTable, avec l'en-tête, "
       "les indicateurs et la ligne de total.",
       {{"module", A::texte, true, roleModule},
        {"recherche", A::texte, false, "texte de recherche"},
        {"filtre", A::texte, false, "statut, ou \"TOUS\""},
        {"tri", A::objet, false, "{colonne, sens: \"asc\"|\"desc\"}"},
        {"peutEcrire", A::booleen, false, "le rôle peut-il écrire (\" · Lecture seule\" sinon)"},
        {"devise", A::texte, false, "libellé de devise"},
        {"debut", A::entier, false, "première ligne de la page (0)"},
        {"nombre", A::entier, false, "lignes de la page (50)"},
        {"identifiants", A::booleen, false, "rendre aussi les id de toutes les lignes affichées"}},
       "{ok, total, lignes, entete, indicateurs, totalTelephone, ids?}",
       opListeGardee},
      {"colonnesTelephone",
       "Les trois colonnes de la liste sur téléphone et leurs en-têtes courts.",
       {{"module", A::texte, true, roleModule}},
       "{ok, colonnes: [{cle, entete, alignement, montant}]}",
       opColonnesTelephone},
      {"vueFiche",
       "Titre, version, statut et champs de la fiche détaillée.",
       {{"module", A::texte, true, roleModule},
        {"fiche", A::objet, true, "la fiche"},
        {"devise", A::texte, false, "libellé de devise"}},
       "{ok, titre, version, statut, champs: [{cle, libelle, valeur, pleineLargeur}]}",
       opVueFiche},
      {"validerFormulaire",
       "Erreurs d'une tentative d'enregistrement, champ par champ.",
       {{"module", A::texte, true, roleModule},
        {"valeurs", A::objet, true, "valeurs du formulaire"},
        {"devise", A::texte, false, "libellé de devise des messages"}},
       "{ok, valide, erreurs: {cle: message}}",
       opValiderFormulaire},
      {"ficheAEcrire",
       "La fiche que le formulaire écrit : vue calculée, est_exemple faux, id modifié.",
       {{"module", A::texte, true, roleModule},
        {"valeurs", A::objet, true, "valeurs du formulaire"},
        {"id", A::texte, false, "id de la fiche modifiée"}},
       "{ok, fiche}",
       opFicheAEcrire},
      {"copierPrixReference",
       "Copie le prix unitaire de la fiche liée choisie.",
       {{"module", A::texte, true, roleModule},
        {"cle", A::texte, true, "champ de référence modifié"},
        {"valeurs", A::objet, true, "valeurs du formulaire"},
        {"fiches", A::liste, true, "fiches du module lié"}},
       "{ok, valeurs}",
       opCopierPrixReference},
      {"textesCalcules",
       "Texte de la case de chaque champ calculé : un nombre en montant avec la devise, autre chose tel quel.",
       {{"module", A::texte, true, roleModule},
        {"valeurs", A::objet, true, "vue calculée du formulaire"},
        {"devise", A::texte, false, "libellé de devise, \"FCFA\" par défaut"}},
       "{ok, textes: {cle: texte}}",
       opTextesCalcules},
      {"champsCreationRapide",
       "Les six champs montrés par la création rapide.",
       {{"module", A::texte, true, roleModule}},
       "{ok, cles}",
       opChampsCreationRapide},
      {"verifierCreationRapide",
       "Contrôle de la création rapide sur tous les champs du module.",
       {{"module", A::texte, true, roleModule}, {"valeurs", A::objet, true, "valeurs saisies"}},
       "{ok, valide, message?}",
       opVerifierCreationRapide},
      // Documentation
      {"operations",
       "La table des opérations elle-même.",
       {},
       "{ok, operations: [{nom, arguments, resultat}]}",
       opOperations},
  };
  // Subsystems that keep their operations beside their code are added after the common ones.
  static const std::vector<Operation> operations = [] {
    std::vector<Operation> toutes = communes;
    for (Operation& o : operationsFormation()) toutes.push_back(std::move(o));
    for (Operation& o : operationsComptoir()) toutes.push_back(std::move(o));
    for (Operation& o : operationsCaisse()) toutes.push_back(std::move(o));
    return toutes;
  }();
  return operations;
}

}  // namespace tavrin

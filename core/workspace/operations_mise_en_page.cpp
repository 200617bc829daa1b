// The operations that lay out the workspace: a field's labels and help, the form's rows on a PC and
// a phone, the calendar of a date field, and the alignment and spacing of a module's table.

#include "workspace/operations_mise_en_page.hpp"

#include "appel/operations_interne.hpp"
#include "catalogue/formats.hpp"
#include "commun/resultat.hpp"
#include "workspace/calendrier.hpp"
#include "workspace/places_formulaire.hpp"
#include "workspace/presentation.hpp"
#include "workspace/reglages_table.hpp"
#include "workspace/table.hpp"

#include <algorithm>
#include <optional>

namespace tavrin {

namespace {

using A = TypeArgument;
using interne::moduleInconnu;
using interne::moduleNomme;
using interne::roleModule;
using interne::typeInconnu;
using interne::typeNomme;
using interne::verificationEnJson;

//! The fields a form shows: the given keys in their order, or every field of the module.
Resultat<std::vector<const Champ*>> champsDemandes(const Module& m, const Arguments& a) {
  std::vector<const Champ*> champs;
  const json::value* cles = a.valeur("cles");
  // When no "cles" argument is given, every field of the module is returned in the module's
  // declared order. The pointers point into m.champs, so they are valid only as long as the module
  // is.
  if (cles == nullptr) {
    for (const Champ& c : m.champs) champs.push_back(&c);
    return champs;
  }
  for (const json::value& cle : cles->get_array()) {
    // An entry that is not a string becomes nullptr and is refused like an unknown key. The first
    // bad entry ends the call, and the error quotes it as JSON. Duplicate keys are accepted, so a
    // field may be listed twice.
    const Champ* champ = cle.is_string() ? m.champ(cle.get_string()) : nullptr;
    if (champ == nullptr) return Erreur{"Champ inconnu dans « cles » : " + json::serialize(cle) + "."};
    champs.push_back(champ);
  }
  return champs;
}

// Looks up the module and then the field, answering with moduleInconnu or an error that names the
// key when either is missing. Otherwise it returns every member of the presentation plus whether
// the key reads as a telephone.
json::object opPresentationChamp(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const Champ* champ = m->champ(a.texte("cle"));
  if (champ == nullptr) return echec("Champ inconnu : « " + std::string(a.texte("cle")) + " ».");
  // The currency only reaches labels that libelleAvecDevise accepts. The dialling code only
  // appears in the example of a telephone key.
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

// Gives each requested field, in the requested order, its profile name, weight, row index and
// percentage as agencementFormulaire worked them out for wide windows.
json::object opAgencementFormulaire(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const auto champs = champsDemandes(*m, a);
  // An unknown key stops the call before any layout is computed.
  if (!champs) return echec(champs.erreur());
  json::array places;
  // nomProfil turns the enum into the text the caller compares against.
  for (const PlaceChamp& p : agencementFormulaire(*champs)) {
    places.emplace_back(json::object{{"cle", p.cle},
                                     {"profil", nomProfil(p.profil)},
                                     {"poids", p.poids},
                                     {"ligne", p.ligne},
                                     {"pourcentage", p.pourcentage}});
  }
  return {{"ok", true}, {"champs", std::move(places)}};
}

// Gives each field "demi" or "pleine" as agencementTelephone paired them for a phone.
json::object opAgencementTelephone(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const auto champs = champsDemandes(*m, a);
  if (!champs) return echec(champs.erreur());
  const std::vector<bool> demi = agencementTelephone(*champs, a.texte("devise", "FCFA"));
  json::array largeurs;
  // agencementTelephone returns one flag per entry of champs, so demi[i] and (*champs)[i] always
  // refer to the same field.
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
  // The requested width is clamped to 0–100000 before the narrowing cast, so a huge integer cannot
  // overflow int. A negative width becomes 0 and so gets the phone layout.
  const auto largeur = static_cast<int>(std::clamp<std::int64_t>(a.entier("largeurFenetre"), 0, 100000));
  json::array places;
  // placesFormulaire picks the weighted, full-width or paired layout from this width.
  for (const PlaceAffichee& p : placesFormulaire(*champs, a.texte("devise", "FCFA"), largeur)) {
    places.emplace_back(json::object{{"cle", p.cle}, {"pourcentage", p.pourcentage}});
  }
  return {{"ok", true}, {"champs", std::move(places)}};
}

json::object opGrilleCalendrier(const Arguments& a) {
  // Year and month are clamped only to wide bounds here, to keep the cast safe. The answer reports
  // g.annee and g.mois from the grid, not the raw arguments.
  const auto annee = static_cast<int>(std::clamp<std::int64_t>(a.entier("annee"), -100000, 100000));
  const auto mois = static_cast<int>(std::clamp<std::int64_t>(a.entier("mois"), -100, 100));
  const GrilleMois g = grilleCalendrier(annee, mois);
  json::array entetes;
  // The weekday headers and all twelve month names go out on every call, so the caller needs no
  // table of its own.
  for (std::string_view e : entetesSemaine()) entetes.emplace_back(e);
  json::array nomsMois;
  for (int m = 1; m <= 12; ++m) nomsMois.emplace_back(nomDuMois(m));
  // The text each day stores when it is chosen.
  json::array dates;
  // There is one entry per day from 1 to g.jours, so dates[jour - 1] holds the text for that day.
  for (int jour = 1; jour <= g.jours; ++jour) dates.emplace_back(aujourdhuiFr(g.annee, g.mois, jour));
  // premiereAnnee and derniereAnnee let the caller bound its year navigation. jourChoisi matches
  // the field's current text against this grid.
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

// Uses the same clamping as opGrilleCalendrier before asking moisAOuvrir which month to open from
// the field's text and the current month.
json::object opMoisCalendrier(const Arguments& a) {
  const auto annee = static_cast<int>(std::clamp<std::int64_t>(a.entier("annee"), -100000, 100000));
  const auto mois = static_cast<int>(std::clamp<std::int64_t>(a.entier("mois"), -100, 100));
  // Only the year and month chosen by moisAOuvrir are returned, not the grid; the caller then asks
  // grilleCalendrier for that month.
  const MoisCalendrier m = moisAOuvrir(a.texte("valeur"), annee, mois);
  return {{"ok", true}, {"annee", m.annee}, {"mois", m.mois}};
}

// Has no checks of its own: verificationEnJson builds the whole answer from the verdict of
// validerDateQuittee.
json::object opValiderDateQuittee(const Arguments& a) {
  return verificationEnJson(validerDateQuittee(a.texte("texte"), a.booleen("obligatoire")));
}

json::object opAnneeDecalee(const Arguments& a) {
  const auto annee = static_cast<int>(std::clamp<std::int64_t>(a.entier("annee"), -100000, 100000));
  // The step is clamped to ±1000 before the cast. Any bounding of the resulting year is left to
  // anneeDecalee.
  const auto pas = static_cast<int>(std::clamp<std::int64_t>(a.entier("pas"), -1000, 1000));
  return {{"ok", true}, {"annee", anneeDecalee(annee, pas)}};
}

// Refuses a type name that typeNomme does not know. The key is passed along with the type because
// alignementParDefaut receives both.
json::object opAlignementParDefaut(const Arguments& a) {
  const std::optional<TypeChamp> type = typeNomme(a.texte("type"));
  if (!type) return typeInconnu(a.texte("type"));
  return {{"ok", true}, {"h", alignementParDefaut(a.texte("cle"), *type)}};
}

json::object opDispositionTable(const Arguments& a) {
  // The stored object may be absent. The count of settings is taken from the disposition as read
  // back, not from the raw stored object.
  const json::object disposition = lireDispositionTable(a.valeur("stocke"), a.texte("module"));
  return {{"ok", true}, {"disposition", disposition}, {"nombreReglages", nombreReglages(disposition)}};
}

json::object opDispositionCellule(const Arguments& a) {
  const std::optional<TypeChamp> type = typeNomme(a.texte("type"));
  if (!type) return typeInconnu(a.texte("type"));
  // Combines the module's disposition with a row id and a column key. The table documents
  // "__header__" as the header row's id.
  const DispositionCellule d = dispositionCellule(a.objet("disposition"), a.texte("fiche"), a.texte("cle"), *type);
  return {{"ok", true}, {"h", d.h}, {"v", d.v}, {"pad", d.pad}, {"marge", d.marge}};
}

json::object opReglerDispositionTable(const Arguments& a) {
  std::optional<CibleTable> cible;
  // Without "cible", cible stays empty, which the table documents as a setting of the table's
  // margins. When "cible" is present it must hold string members "fiche" and "cle"; both are
  // copied into std::string so the CibleTable owns its text.
  if (const json::value* c = a.valeur("cible")) {
    const json::object& o = c->get_object();
    const json::value* fiche = o.if_contains("fiche");
    const json::value* cle = o.if_contains("cle");
    if (fiche == nullptr || !fiche->is_string() || cle == nullptr || !cle->is_string()) {
      return echec("L'argument « cible » doit porter les textes « fiche » et « cle ».");
    }
    cible = CibleTable{std::string(fiche->get_string()), std::string(cle->get_string())};
  }
  // The scope defaults to "cellule". Any text other than the two scope names is refused before
  // reglerDispositionTable sees the stored object.
  const std::string_view portee = a.texte("portee", "cellule");
  if (portee != "cellule" && portee != "colonne") return echec("Portée inconnue : « " + std::string(portee) + " ».");
  auto stocke = reglerDispositionTable(a.valeur("stocke"), a.texte("module"), cible,
                                       portee == "colonne" ? PorteeReglage::colonne : PorteeReglage::cellule,
                                       a.texte("propriete"), a.texte("valeur"));
  // An error from reglerDispositionTable is passed on unchanged. On success the whole new stored
  // object is returned for the caller to keep.
  if (!stocke) return echec(stocke.erreur());
  return {{"ok", true}, {"stocke", std::move(stocke).valeur()}};
}

json::object opRetablirDispositionTable(const Arguments& a) {
  // Needs no validation here: the stored object comes back without this module's disposition.
  return {{"ok", true}, {"stocke", retablirDispositionTable(a.valeur("stocke"), a.texte("module"))}};
}

}  // namespace

// Each entry holds the operation's name, a description, its arguments (each as name, kind, whether
// required, description), the shape of its answer and its handler. The defaults written in the
// descriptions match the fallbacks the handlers pass to a.texte.
std::vector<Operation> operationsMiseEnPage() {
  return {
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
  };
}

}  // namespace tavrin

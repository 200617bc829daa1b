/*
 * Builds the JSON descriptions of A4 documents for a module's records. A sheet shows one record as
 * label/value pairs, a list is a table of several records with per-cell layout and an optional
 * totals row, and a blank entry form has numbered empty rows. decrireDocument chooses between the
 * sheet and the list. Every builder starts from baseDocument, so each description carries a title,
 * date, identity record and orientation before it adds headers, widths, rows and the signable
 * flag. Orientation preferences are always read over the defaults, and export names reduce free
 * text to lower-case words joined by hyphens.
 */
#include "documents/document.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/formats.hpp"
#include "catalogue/lignes.hpp"
#include "catalogue/regles.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"
#include "store/journal_lisible.hpp"
#include "workspace/table.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavrin {

namespace {

// An empty "devise" text in the identity record gives "FCFA", so every amount is written with a
// currency.
std::string devise(const json::object& structure) {
  const std::string d = texteOu(structure, "devise");
  return d.empty() ? "FCFA" : d;
}

// A missing key is formatted as the amount 0, so an absent amount still prints in the currency
// rather than as a blank cell.
std::string montant(const json::object& fiche, std::string_view cle, const json::object& structure) {
  const json::value* v = fiche.if_contains(cle);
  return formaterMontant(v != nullptr ? *v : json::value(0), devise(structure));
}

// Only double values take the quantity formatting; integers, strings and other values go through
// texteDe, and an absent key gives an empty text.
std::string valeurTexte(const json::object& fiche, std::string_view cle) {
  const json::value* v = fiche.if_contains(cle);
  if (v != nullptr && v->is_double()) return texteQuantite(v->get_double());  // 7,5 kg
  return v != nullptr ? texteDe(*v) : std::string();
}

// Uses the value of the module's first list column, or the first 8 code points of "id" when that
// is empty or there are no columns. Cutting on code points keeps a multibyte character whole: the
// id "a1b2c3d4e5" gives "a1b2c3d4".
std::string reference(const Module& module, const json::object& fiche) {
  std::string ref = module.colonnes.empty() ? std::string() : valeurTexte(fiche, module.colonnes.front());
  if (ref.empty()) ref = versUtf8(versCodePoints(texteOu(fiche, "id")).substr(0, 8));
  return ref;
}

json::array textes(const std::vector<std::string>& liste) {
  json::array tableau;
  for (const std::string& t : liste) tableau.emplace_back(t);
  return tableau;
}

// Any orientation other than "landscape" is stored as "portrait", so the renditions only ever see
// one of the two words.
json::object baseDocument(std::string_view titre, std::string_view orientation, const ContexteDocument& contexte) {
  return {{"titre", titre},
          {"dateDocument", contexte.aujourdhui},
          {"structure", contexte.structure},
          {"orientation", orientation == "landscape" ? "landscape" : "portrait"}};
}

// Collects label/value pairs in field order and skips the fields masqueParLignes hides. Portrait
// gives one pair per row; landscape folds the pairs into two halves side by side.
json::object decrireFiche(const Module& module, const json::object& fiche, std::string_view titre,
                          std::string_view orientation, const ContexteDocument& contexte) {
  std::vector<std::pair<std::string, std::string>> paires;
  for (const Champ& champ : module.champs) {
    if (masqueParLignes(module, champ, fiche)) continue;
    if (champ.type == TypeChamp::lignes) {
      // One text line per ticket line, in the row of the lines; a ticket without them shows no row.
      const json::value* lignes = fiche.if_contains(champ.cle);
      const std::string texte = lignes != nullptr ? texteDesLignes(*lignes, devise(contexte.structure)) : std::string();
      if (!texte.empty()) paires.emplace_back(std::string(champ.libelle), texte);
      continue;
    }
    // Amounts go through montant, so a missing one is formatted as 0. Other values are trimmed,
    // and only an empty result becomes the dash.
    std::string valeur = estChampMontant(champ.cle, champ.type) ? montant(fiche, champ.cle, contexte.structure)
                                                                : std::string(rogner(valeurTexte(fiche, champ.cle)));
    paires.emplace_back(std::string(champ.libelle), valeur.empty() ? "—" : valeur);
  }
  json::object document = baseDocument(titre, orientation, contexte);
  json::array lignes;
  // Only the exact word "landscape" takes the four-column layout; any other orientation falls to
  // the two-column branch.
  if (orientation == "landscape") {
    document["entetes"] = {"Rubrique", "Information", "Rubrique", "Information"};
    // Percentages of the usable width that add up to 100; tableauPdf turns them into points.
    document["largeursColonnes"] = {19, 31, 19, 31};
    document["alignements"] = {"left", "left", "left", "left"};
    // The left half takes the extra pair when the count is odd. With 5 pairs, moitie is 3 and the
    // rows are (0,3), (1,4) and (2,—). For k = 2, 2 + 3 < 5 is false, so the right cells of that
    // row stay "".
    const std::size_t moitie = (paires.size() + 1) / 2;
    for (std::size_t k = 0; k < moitie; ++k) {
      json::array ligne{paires[k].first, paires[k].second, "", ""};
      if (k + moitie < paires.size()) {
        ligne[2] = paires[k + moitie].first;
        ligne[3] = paires[k + moitie].second;
      }
      lignes.emplace_back(std::move(ligne));
    }
  } else {
    document["entetes"] = {"Rubrique", "Information enregistrée"};
    document["largeursColonnes"] = {34, 66};
    document["alignements"] = {"left", "left"};
    for (const auto& [libelle, valeur] : paires) lignes.emplace_back(json::array{libelle, valeur});
  }
  document["lignes"] = std::move(lignes);
  // A sheet always has a reference, and it is always signable.
  document["reference"] = reference(module, fiche);
  document["signable"] = true;
  return document;
}

// Starts from the module's own list columns. In landscape it appends further fields that are
// neither textareas nor already present, until there are 9 columns. It then cuts to the page's
// maxColonnes: 6 in portrait and 9 in landscape.
std::vector<std::string_view> colonnesListe(const Module& module, const MetriquesPage& m, bool paysage) {
  std::vector<std::string_view> colonnes = module.colonnes;
  if (paysage) {
    for (const Champ& champ : module.champs) {
      // The check runs before each append, so adding stops at 9, and a module that already has 9
      // or more columns gains none.
      if (colonnes.size() >= 9) break;
      if (champ.type == TypeChamp::textarea ||
          std::find(colonnes.begin(), colonnes.end(), champ.cle) != colonnes.end()) {
        continue;
      }
      colonnes.push_back(champ.cle);
    }
  }
  // The cut keeps the front of the list, so the module's own columns win over appended fields. A
  // portrait list of 8 module columns keeps the first 6.
  if (colonnes.size() > m.maxColonnes) colonnes.resize(m.maxColonnes);
  return colonnes;
}

// Serialises a cell layout as {h, v, pad}, the shape Lecture::tripleCellule and tripleEntete read
// back.
json::object triple(const DispositionCellule& d) { return {{"h", d.h}, {"v", d.v}, {"pad", d.pad}}; }

// Header labels come from the fields, or from the key itself when no field matches. Header layouts
// are looked up under "__header__" and cell layouts under each record's id. A totals row is added
// only for amount columns across several records.
json::object decrireListe(const Module& module, const std::vector<const json::object*>& fiches, std::string_view titre,
                          std::string_view orientation, const ContexteDocument& contexte,
                          const json::object& disposition) {
  const MetriquesPage m = metriquesPage(orientation);
  const std::vector<std::string_view> colonnes = colonnesListe(module, m, orientation == "landscape");
  // A column key with no matching field is typed as TypeChamp::texte, both for its layout and for
  // amount detection.
  const auto typeDe = [&](std::string_view cle) {
    const Champ* champ = module.champ(cle);
    return champ != nullptr ? champ->type : TypeChamp::texte;
  };
  const auto estMontant = [&](std::string_view cle) { return estChampMontant(cle, typeDe(cle)); };

  json::array entetes;
  json::array alignementsEntetes;
  json::array alignements;
  for (std::string_view cle : colonnes) {
    const Champ* champ = module.champ(cle);
    entetes.emplace_back(champ != nullptr ? champ->libelle : cle);
    const DispositionCellule d = dispositionCellule(disposition, "__header__", cle, typeDe(cle));
    alignementsEntetes.emplace_back(triple(d));
    // `alignements` keeps only the horizontal part; Lecture::alignement falls back to it when a
    // cell's triple has no "h".
    alignements.emplace_back(d.h);
  }
  json::array lignes;
  json::array alignementsCellules;
  for (const json::object* fiche : fiches) {
    json::array ligne;
    json::array triples;
    const std::string id = texteOu(*fiche, "id");
    for (std::string_view cle : colonnes) {
      ligne.emplace_back(estMontant(cle) ? montant(*fiche, cle, contexte.structure) : valeurTexte(*fiche, cle));
      triples.emplace_back(triple(dispositionCellule(disposition, id, cle, typeDe(cle))));
    }
    lignes.emplace_back(std::move(ligne));
    alignementsCellules.emplace_back(std::move(triples));
  }

  json::object document = baseDocument(titre, orientation, contexte);
  document["entetes"] = std::move(entetes);
  document["lignes"] = std::move(lignes);
  const bool avecMontant = std::any_of(colonnes.begin(), colonnes.end(), estMontant);
  // A list of one record gets no totals row and carries that record's reference instead.
  if (avecMontant && fiches.size() > 1) {
    json::array totaux;
    for (std::size_t i = 0; i < colonnes.size(); ++i) {
      // The first column always holds the label, even when it is an amount column, so that
      // column's sum is not shown. For 3 records the label reads "TOTAL (3)".
      if (i == 0) {
        totaux.emplace_back("TOTAL (" + std::to_string(fiches.size()) + ")");
      } else if (estMontant(colonnes[i])) {
        double somme = 0;
        for (const json::object* fiche : fiches) {
          const json::value* v = fiche->if_contains(colonnes[i]);
          // Only numeric JSON values are added: 1500, 2500 and the string "abc" sum to 4000.
          if (v != nullptr && v->is_number()) somme += v->to_number<double>();
        }
        totaux.emplace_back(formaterMontant(valeurNombre(somme), devise(contexte.structure)));
      } else {
        totaux.emplace_back("");
      }
    }
    document["ligneTotaux"] = std::move(totaux);
  }
  document["alignements"] = std::move(alignements);
  document["alignementsEntetes"] = std::move(alignementsEntetes);
  document["alignementsCellules"] = std::move(alignementsCellules);
  const std::string densite = texteOu(disposition, "densiteGlobale");
  // An absent density becomes "normal"; Lecture also maps any word other than "compact" or
  // "confort" to "normal".
  document["densiteTableau"] = densite.empty() ? "normal" : densite;
  if (fiches.size() == 1) document["reference"] = reference(module, *fiches.front());
  document["signable"] = true;
  return document;
}

}  // namespace

// The values are, in order: width, height, usable width, margin in points, CSS margin in mm, max
// columns, max blank-form fields, font size, and blank rows. The usable width is the width less
// two 28 pt margins: 841.89 − 56 ≈ 786 and 595.28 − 56 ≈ 539.
MetriquesPage metriquesPage(std::string_view orientation) {
  if (orientation == "landscape") return {841.89, 595.28, 786, 28, 10, 9, 8, 8.5, 10};
  return {595.28, 841.89, 539, 28, 12, 6, 5, 9, 12};
}

std::string_view orientationRecommandee(std::string_view typeDocument) {
  return typeDocument == "liste" || typeDocument == "vierge" ? "landscape" : "portrait";
}

// "derniere" holds the orientation chosen most recently, whatever the kind.
json::object orientationsParDefaut() {
  return {{"fiche", "portrait"},
          {"liste", "landscape"},
          {"vierge", "landscape"},
          {"contrat", "portrait"},
          {"derniere", "portrait"}};
}

// Only keys present in the defaults are read, so extra stored keys are dropped. A value other than
// the two words keeps its default.
json::object lireOrientations(const json::value* stocke) {
  json::object orientations = orientationsParDefaut();
  if (stocke == nullptr || !stocke->is_object()) return orientations;
  for (auto& entree : orientations) {
    const json::value* v = stocke->get_object().if_contains(entree.key());
    if (v != nullptr && v->is_string() && (v->get_string() == "portrait" || v->get_string() == "landscape")) {
      entree.value() = *v;
    }
  }
  return orientations;
}

// A kind missing from the defaults falls back to orientationRecommandee. Since "liste" and
// "vierge" are already defaults, an unknown kind such as "rapport" always gets "portrait".
std::string orientationDe(const json::value* stocke, std::string_view typeDocument) {
  const json::object orientations = lireOrientations(stocke);
  const json::value* v = orientations.if_contains(typeDocument);
  return v != nullptr ? std::string(v->get_string()) : std::string(orientationRecommandee(typeDocument));
}

// An unknown kind adds no key, but "derniere" is still updated. Any word other than "landscape" is
// stored as "portrait".
json::object memoriserOrientation(const json::value* stocke, std::string_view typeDocument,
                                  std::string_view orientation) {
  json::object orientations = lireOrientations(stocke);
  const std::string_view mot = orientation == "landscape" ? "landscape" : "portrait";
  if (orientations.contains(typeDocument)) orientations[typeDocument] = mot;
  orientations["derniere"] = mot;
  return orientations;
}

// "fiche" with at least one record draws only its first record. Every other kind, and a "fiche"
// with no records, goes to the list builder.
json::object decrireDocument(const Module& module, const std::vector<const json::object*>& fiches,
                             std::string_view titre, std::string_view orientation, std::string_view typeDocument,
                             const ContexteDocument& contexte, const json::object& disposition) {
  if (typeDocument == "fiche" && !fiches.empty()) {
    return decrireFiche(module, *fiches.front(), titre, orientation, contexte);
  }
  return decrireListe(module, fiches, titre, orientation, contexte, disposition);
}

namespace {

//! Lower case, without accents, words joined by one hyphen: "Dépôts & Tickets" → "depots-tickets".
std::string motsDeFichier(std::string_view texte) {
  std::string sortie;
  bool separer = false;
  // Keeps only a–z and 0–9 after folding. A run of other characters becomes one hyphen, written
  // only before the next kept character once the output is non-empty, so no hyphen is leading or
  // trailing. For example, "14/12/2026" gives "14-12-2026".
  for (const char32_t c : plier(versCodePoints(texte))) {
    const bool garde = (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    if (!garde) {
      separer = !sortie.empty();
      continue;
    }
    if (separer) sortie += '-';
    separer = false;
    sortie += static_cast<char>(c);
  }
  return sortie;
}

}  // namespace

// Uses the first word of objetCentral plus the record's number when there is one, or else the
// words of nomCourt. The date and then the extension follow, and the extension is kept as given.
std::string nomFichierExport(const Module& module, const json::object* fiche, std::string_view aujourdhui,
                             std::string_view extension) {
  const std::string numero = fiche != nullptr ? numeroDeFiche(module.table, *fiche) : std::string();
  std::string nom;
  if (!numero.empty()) {
    // With no space, find gives npos and substr keeps the whole objetCentral.
    const std::string_view objet = module.objetCentral.substr(0, module.objetCentral.find(' '));
    // The number as it is written (upper case kept): the one the customer reads on the ticket.
    std::string chiffres;
    // Each run of non-alphanumeric bytes becomes one hyphen: "DEP 26/A0042" gives "DEP-26-A0042".
    // The unsigned char cast keeps isalnum defined for bytes above 127.
    for (const char c : numero) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        chiffres += c;
      } else if (!chiffres.empty() && chiffres.back() != '-') {
        chiffres += '-';
      }
    }
    while (!chiffres.empty() && chiffres.back() == '-') chiffres.pop_back();
    // A number with no letters or digits leaves only the object's word, with no trailing hyphen.
    nom = motsDeFichier(objet) + (chiffres.empty() ? "" : "-" + chiffres);
  } else {
    nom = motsDeFichier(module.nomCourt);
  }
  const std::string date = motsDeFichier(aujourdhui);
  if (!date.empty()) nom += "-" + date;
  return nom + "." + std::string(extension);
}

// The form opens with a "Repère" column, then at most maxChampsVierge non-computed field labels (5
// in portrait, 8 in landscape). It closes with "Reporté" and "Réf. app". It has lignesVierge
// numbered rows: 12 in portrait, 10 in landscape.
FicheVierge decrireFicheVierge(const Module& module, std::string_view orientation, const ContexteDocument& contexte) {
  const std::string_view mot = orientation == "landscape" ? "landscape" : "portrait";
  const MetriquesPage m = metriquesPage(mot);
  std::vector<std::string> entetes{"Repère"};
  for (const Champ& champ : module.champs) {
    if (champ.type == TypeChamp::calcule) continue;
    // The check runs before each push while the header count is 1 to maxChampsVierge, so exactly
    // maxChampsVierge labels can be added.
    if (entetes.size() > m.maxChampsVierge) break;
    entetes.emplace_back(champ.libelle);
  }
  const std::size_t champs = entetes.size() - 1;
  entetes.emplace_back("Reporté");
  entetes.emplace_back("Réf. app");
  json::array lignes;
  for (int k = 1; k <= m.lignesVierge; ++k) {
    std::vector<std::string> ligne{std::to_string(k)};
    // One empty cell per field column, then "[ ]" under "Reporté" and an empty "Réf. app". A
    // portrait row is therefore 1 + 5 + 2 = 8 cells.
    ligne.insert(ligne.end(), champs, "");
    ligne.emplace_back("[ ]");
    ligne.emplace_back("");
    lignes.emplace_back(textes(ligne));
  }
  json::object document = baseDocument("Fiche de saisie vierge — " + std::string(module.nom), mot, contexte);
  document["entetes"] = textes(entetes);
  document["lignes"] = std::move(lignes);
  // It has no largeursColonnes, so tableauPdf splits the usable width evenly: 539 / 8 = 67.375 pt
  // in portrait.
  document["signable"] = false;
  return {std::move(document), "fiche-vierge-" + std::string(module.id) + "-" + std::string(mot) + ".pdf"};
}

}  // namespace tavrin

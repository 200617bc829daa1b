/*
 * Turns a module's records into what its list and detail screens show: a record's normalised
 * search text, the sort key of a column with the French comparison of texts, the header line, the
 * phone's columns with their short headers and total row, and the detail view. The list engine
 * runs normaliserRecherche on what the clerk types and texteDeRecherche runs it on the record's
 * joined text, so both sides are compared in the same form. colonnesTelephone picks columns afresh
 * on each call, and ligneTotalTelephone calls it again, so the total row always lines up with the
 * columns shown.
 */
#include "workspace/liste.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/formats.hpp"
#include "catalogue/lignes.hpp"
#include "catalogue/regles.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"
#include "workspace/presentation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>

namespace tavrin {

namespace {

//! `dejaDit`: the record's description, which the lines usually wrote; an article it already names
//! is not written twice.
std::string texteDeValeur(const json::value& v, std::string_view dejaDit) {
  // A null becomes the literal text null rather than nothing, and is searched as such.
  if (v.is_null()) return "null";
  // A ticket's lines are searched by their articles ("chemise" finds its tickets): the rest of a line
  // (treatment, numbers) would lengthen every search text for little, and so would an article twice.
  if (v.is_array()) {
    std::string joint;
    for (const json::value& element : v.get_array()) {
      std::string texte;
      if (!element.is_object()) {
        texte = texteDe(element);
      } else if (const json::value* article = element.get_object().if_contains("article")) {
        texte = texteDe(*article);
        if (texte.empty() || dejaDit.find(texte) != std::string_view::npos) continue;
      }
      if (!joint.empty()) joint += ',';
      joint += texte;
    }
    return joint;
  }
  return texteDe(v);
}

}  // namespace

// The text is folded as code points and brought back to UTF-8 before it is trimmed. A blank input
// gives the empty text, which lignesAffichees treats as no search.
std::string normaliserRecherche(std::string_view texte) {
  return std::string(rogner(versUtf8(plier(versCodePoints(texte)))));
}

std::string texteDeRecherche(const json::object& fiche) {
  // The description is read once per record and passed to every member, so lines repeating an
  // article it names are left out. Without a string description, only empty articles are skipped.
  const json::value* designation = fiche.if_contains("designation");
  const std::string_view dejaDit =
      designation != nullptr && designation->is_string() ? std::string_view(designation->get_string()) : "";
  std::string joint;
  for (const auto& membre : fiche) {
    if (!joint.empty()) joint += ' ';
    joint += texteDeValeur(membre.value(), dejaDit);
    // A number is found typed as the clerk types it, without the spaces, dots or "+" it was stored with.
    if (membre.key().starts_with("telephone") && membre.value().is_string()) {
      joint += ' ';
      // Example: +225 07 08 09 adds 225070809 after the value as stored, so both forms are found.
      for (char c : membre.value().get_string()) {
        if (c >= '0' && c <= '9') joint += c;
      }
    }
  }
  return normaliserRecherche(joint);
}

Tri lireTri(const json::value* tri) {
  Tri lu;
  // A missing or non-object argument, or a colonne that is not a string, leaves the column empty,
  // which means no sort. Any sens other than exactly desc sorts ascending.
  if (tri == nullptr || !tri->is_object()) return lu;
  const json::value* colonne = tri->get_object().if_contains("colonne");
  const json::value* sens = tri->get_object().if_contains("sens");
  if (colonne != nullptr && colonne->is_string()) lu.colonne = colonne->get_string();
  lu.descendant = sens != nullptr && sens->is_string() && sens->get_string() == "desc";
  return lu;
}

CleFrancaise cleFrancaise(std::string_view texte) {
  std::u32string points = versCodePoints(texte);
  // A braced list initialises members in order, so plier and enMinuscules read the code points
  // before the third member takes them by move.
  return {plier(points), enMinuscules(points), std::move(points)};
}

int comparerFrancais(const CleFrancaise& a, const CleFrancaise& b) {
  const auto signe = [](int c) { return c == 0 ? 0 : (c < 0 ? -1 : 1); };
  if (const int c = a.primaire.compare(b.primaire); c != 0) return signe(c);
  // Same letters: unaccented before accented, then lower case before upper case.
  if (const int c = a.secondaire.compare(b.secondaire); c != 0) return signe(c);
  // The last level compares b to a, which reverses the code-point order. Example: for a against A,
  // A.compare(a) is below 0, so the result is -1 and a sorts first.
  return signe(b.tertiaire.compare(a.tertiaire));
}

int comparerFrancais(std::string_view a, std::string_view b) {
  return comparerFrancais(cleFrancaise(a), cleFrancaise(b));
}

GenreTri genreTri(const Champ* champ) {
  if (champ == nullptr) return GenreTri::texte;
  if (champ->estMontant() || champ->type == TypeChamp::entier) return GenreTri::nombre;
  return champ->type == TypeChamp::date ? GenreTri::date : GenreTri::texte;
}

CleTri cleTri(const Module& module, std::string_view colonne, const json::object& fiche) {
  const GenreTri genre = genreTri(module.champ(colonne));
  const json::value* valeur = fiche.if_contains(colonne);
  // A numeric column keeps only the number, a missing value counting as 0; its text stays empty.
  if (genre == GenreTri::nombre) return {nombreOuZero(valeur), {}};
  const std::string texte = valeur != nullptr ? texteDe(*valeur) : std::string();
  if (genre == GenreTri::date) {
    const std::optional<DateCivile> date = lireDateFr(texte);
    // A date that cannot be read keeps its raw text, so it sorts among the ISO keys by plain byte
    // order rather than being dropped.
    if (!date) return {0, texte};
    char iso[16];
    // Example: a date read as day 5, month 3, year 2024 gives 2024-03-05, whose text order is the
    // date order.
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", date->annee, date->mois, date->jour);
    return {0, iso};
  }
  return {0, texte};
}

std::string texteEnTete(std::size_t nombre, bool tousExemples, bool peutEcrire) {
  // Only counts above 1 take the plural, so 0 reads 0 élément. Example: 3, true, false gives 3
  // éléments (exemples) · Lecture seule, while a count of 0 never gets (exemples).
  std::string texte = std::to_string(nombre) + (nombre > 1 ? " éléments" : " élément");
  if (nombre > 0 && tousExemples) texte += " (exemples)";
  if (!peutEcrire) texte += " · Lecture seule";
  return texte;
}

std::string enTeteCourt(std::string_view libelle) {
  std::u32string sansParentheses;
  int profondeur = 0;
  // Parenthesised parts are dropped, with nesting counted. An opening bracket raises the depth
  // before the test, so it is never kept; a closing one lowers it afterwards; a closing bracket
  // with no opening one is kept. Example: Montant (FCFA) becomes Montant.
  for (char32_t c : versCodePoints(libelle)) {
    if (c == U'(') ++profondeur;
    if (profondeur == 0) sansParentheses.push_back(c);
    if (c == U')' && profondeur > 0) --profondeur;
  }
  const std::string propre(rogner(versUtf8(sansParentheses)));
  const std::u32string cle = plier(versCodePoints(propre));
  // Matching runs on the folded text, so Coût total matches cout total. The longer montant
  // prefixes are tested before plain montant; otherwise Montant attendu would read Montant.
  const auto commence = [&](std::u32string_view debut) { return cle.compare(0, debut.size(), debut) == 0; };
  const auto contientTexte = [&](std::u32string_view fragment) { return cle.find(fragment) != std::u32string::npos; };
  if (commence(U"immatriculation")) return "Véhicule";
  if (commence(U"numero") || contientTexte(U"n\u00b0")) return "Réf.";
  if (commence(U"categorie")) return "Cat.";
  if (commence(U"conducteur")) return "Conducteur";
  if (commence(U"statut")) return "Statut";
  if (commence(U"date")) return "Date";
  if (commence(U"montant reellement verse")) return "Versé";
  if (commence(U"montant attendu")) return "Attendu";
  if (commence(U"reste a verser") || contientTexte(U"arrier")) return "Arriéré";
  if (commence(U"solde")) return "Solde";
  if (commence(U"cout total")) return "Coût";
  if (commence(U"montant")) return "Montant";
  if (commence(U"prix")) return "Prix";
  // Other labels are measured in code points, not bytes. Up to 13 stay whole. Otherwise a first
  // word of 4 to 13 stands alone (Kilométrage au départ gives Kilométrage), and anything else is
  // cut to 12 (Le numéro long gives Le numéro lo).
  const std::u32string points = versCodePoints(propre);
  if (points.size() <= 13) return propre;
  const std::size_t espace = points.find(U' ');
  const std::size_t premierMot = espace == std::u32string::npos ? points.size() : espace;
  if (premierMot >= 4 && premierMot <= 13) return versUtf8(points.substr(0, premierMot));
  return versUtf8(points.substr(0, 12));
}

namespace {

//! Key fragments of the computed columns that a phone takes as its money column: the one figure it
//! has room for beside the reference and the status, what is owed, paid or charged. Averages and
//! percentages are figures but not money.
constexpr std::array<std::string_view, 10> clesColonneArgent = {"montant", "solde",  "total", "verse", "attendu",
                                                                "arriere", "avance", "cout",  "prix",  "part_"};
// Exclusions are tested first in estColonneArgent, so moyenne_montant or pct_solde is not a money
// column even though it contains montant or solde.
constexpr std::array<std::string_view, 2> clesPasArgent = {"moyenne", "pct"};

//! The phone list's money column: shown as an amount, aligned right and summed in its total row.
bool estColonneArgent(const Champ& c) {
  // A montant field is money whatever its key. Only computed fields are judged by key, lower-cased
  // in ASCII so that MONTANT_TOTAL matches too.
  if (c.type == TypeChamp::montant) return true;
  if (c.type != TypeChamp::calcule) return false;
  const std::string cle = minusculesAscii(c.cle);
  return !contientUnDe(cle, clesPasArgent) && contientUnDe(cle, clesColonneArgent);
}

}  // namespace

std::vector<ColonneTelephone> colonnesTelephone(const Module& module) {
  std::vector<const Champ*> colonnes;
  // Listed keys that name no field are skipped. Only when none resolves do the first three fields
  // stand in, and a module without fields gets no column.
  for (std::string_view cle : module.colonnes) {
    if (const Champ* c = module.champ(cle)) colonnes.push_back(c);
  }
  if (colonnes.empty()) {
    for (std::size_t i = 0; i < module.champs.size() && i < 3; ++i) colonnes.push_back(&module.champs[i]);
  }
  if (colonnes.empty()) return {};
  const Champ* statut = nullptr;
  for (const Champ* c : colonnes) {
    if (c->type == TypeChamp::statut) {
      statut = c;
      break;
    }
  }
  const Champ* argent = nullptr;
  // The money column is searched for from the second column on, so the first column always stays
  // in place as the reference.
  for (std::size_t i = 1; i < colonnes.size(); ++i) {
    if (estColonneArgent(*colonnes[i])) {
      argent = colonnes[i];
      break;
    }
  }
  std::vector<const Champ*> prises = {colonnes.front()};
  // A status takes one of the three places, so only two are filled before it. Example: numero,
  // date, client, montant_total, statut gives numero and date; montant_total then replaces date,
  // and statut follows, for three columns.
  const std::size_t voulues = statut != nullptr ? 2 : 3;
  for (std::size_t i = 1; i < colonnes.size() && prises.size() < voulues; ++i) {
    if (colonnes[i] != statut && colonnes[i] != argent) prises.push_back(colonnes[i]);
  }
  if (argent != nullptr) {
    if (prises.size() < voulues) {
      prises.push_back(argent);
    } else {
      prises.back() = argent;
    }
  }
  // A status already in first place is not added again, so such a module shows at most two
  // columns.
  if (statut != nullptr && statut != colonnes.front()) prises.push_back(statut);

  std::vector<ColonneTelephone> resultat;
  for (const Champ* c : prises) {
    // The money flag is recomputed for every column taken, so a second money-like column kept as
    // an ordinary one is also right-aligned and summed.
    const bool montant = estColonneArgent(*c);
    const std::string_view alignement = montant || c->type == TypeChamp::entier                      ? "right"
                                        : c->type == TypeChamp::date || c->type == TypeChamp::statut ? "center"
                                                                                                     : "left";
    resultat.push_back({c->cle, enTeteCourt(c->libelle), alignement, montant});
  }
  return resultat;
}

std::vector<std::string> ligneTotalTelephone(const Module& module, const std::vector<const json::object*>& fiches,
                                             std::string_view devise) {
  const std::vector<ColonneTelephone> colonnes = colonnesTelephone(module);
  const bool avecArgent =
      std::any_of(colonnes.begin(), colonnes.end(), [](const ColonneTelephone& c) { return c.montant; });
  if (fiches.empty() || !avecArgent) return {};
  std::vector<std::string> ligne;
  for (std::size_t i = 0; i < colonnes.size(); ++i) {
    if (i == 0) {
      // The first cell is always the count label, even when that column is money. Other non-money
      // cells stay empty strings so the row lines up with the columns.
      ligne.push_back("Total (" + std::to_string(fiches.size()) + ")");
    } else if (colonnes[i].montant) {
      double somme = 0;
      for (const json::object* f : fiches) {
        const json::value* v = f->if_contains(colonnes[i].cle);
        const std::optional<double> n = v != nullptr ? nombreDe(*v) : std::nullopt;
        // Only finite JSON numbers are added: a number stored as text, a null or an infinity adds
        // nothing.
        if (v != nullptr && v->is_number() && n && std::isfinite(*n)) somme += *n;
      }
      // The sum is rounded to cents once, after all additions. Example: 12.5 and 7.125 give
      // 19.625; times 100 is 1962.5, rounded to 1963, shown as 19.63.
      ligne.push_back(formaterMontant(valeurNombre(std::round(somme * 100) / 100), devise));
    } else {
      ligne.emplace_back();
    }
  }
  return ligne;
}

VueFiche vueFiche(const Module& module, const json::object& fiche, std::string_view devise) {
  VueFiche vue;
  const json::value* premier = module.colonnes.empty() ? nullptr : fiche.if_contains(module.colonnes.front());
  // A first column that is present but null gives an empty reference. Only an absent one, or a
  // module with no listed columns, falls back to the first 8 code points of the id, or to nothing
  // when there is no id.
  std::string reference = premier != nullptr && !premier->is_null() ? texteDe(*premier) : std::string();
  if (premier == nullptr) {
    const json::value* id = fiche.if_contains("id");
    reference = id != nullptr ? versUtf8(versCodePoints(texteDe(*id)).substr(0, 8)) : std::string();
  }
  vue.titre = "Fiche " + std::string(module.objetCentral) + " — " + reference;
  const json::value* version = fiche.if_contains("version_enregistrement");
  // A record without version_enregistrement shows Version 1.
  vue.version = "Version " + (version != nullptr ? texteDe(*version) : std::string("1"));
  const json::value* statut = fiche.if_contains("statut");
  if (statut != nullptr && statut->is_string()) vue.statut = statut->get_string();
  for (const Champ& champ : module.champs) {
    if (masqueParLignes(module, champ, fiche)) continue;
    const json::value* valeur = fiche.if_contains(champ.cle);
    // An optional amount never given (the discount of a ticket made before discounts) shows nothing.
    if (champ.type == TypeChamp::montant && !champ.obligatoire &&
        (valeur == nullptr || valeur->is_null() || (valeur->is_string() && valeur->get_string().empty()))) {
      continue;
    }
    std::string texte;
    if (champ.type == TypeChamp::entier && valeur != nullptr && valeur->is_double()) {
      texte = texteQuantite(valeur->get_double());
    } else if (champ.estMontant()) {
      // A required amount that is missing shows 0 in the currency, since only optional ones are
      // skipped above.
      texte = formaterMontant(valeur != nullptr ? *valeur : json::value(0), devise);
    } else if (champ.type == TypeChamp::lignes) {
      texte = valeur != nullptr ? texteDesLignes(*valeur, devise) : std::string();
      // Lines that give no text leave the field out of the view instead of showing a dash.
      if (texte.empty()) continue;
    } else if (valeur == nullptr || valeur->is_null()) {
      texte = "—";
    } else {
      texte = texteDe(*valeur);
    }
    const bool large =
        champ.type == TypeChamp::textarea || champ.type == TypeChamp::lignes || versCodePoints(texte).size() > 26;
    vue.champs.push_back({champ.cle, presentationChamp(champ, devise).libelleCourt, std::move(texte), large});
  }
  return vue;
}

}  // namespace tavrin

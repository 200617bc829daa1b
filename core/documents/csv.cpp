// CSV files of a module, written and read by the same rules on the PC and on the phones.

#include "documents/csv.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/regles.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <cmath>
#include <optional>

namespace tavrin {

namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

bool estChampNombre(const Champ& champ) { return champ.type == TypeChamp::entier || champ.type == TypeChamp::montant; }

//! Characters a spreadsheet starts a formula with: the ASCII ones, their full-width and small
//! forms, and the minus sign.
bool declencheFormule(char32_t c) {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == 0xFF1D || c == 0xFF0B || c == 0xFF0D || c == 0xFF20 ||
         c == 0xFE66 || c == 0xFE62 || c == 0xFE63 || c == 0xFE6B || c == 0x2212;
}

//! Characters a spreadsheet may pass over before it looks for a formula: white space, the other
//! ASCII controls, and the invisible ones (soft hyphen, zero-width and direction marks).
bool estInvisible(char32_t c) {
  return estEspace(c) || c < 0x20 || c == 0xAD || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

//! A text that a spreadsheet could read as a formula, apostrophes before it counted: "'=1" is
//! guarded too, so that taking one apostrophe away on import always gives back what was written.
//! A leading tabulation or carriage return is guarded as such; other blanks and invisible
//! characters before a formula sign do not hide it (" =1", NBSP or a zero-width space then "=1").
bool aProteger(std::string_view texte) {
  std::size_t i = 0;
  while (i < texte.size() && texte[i] == '\'') ++i;
  if (i < texte.size() && (texte[i] == '\t' || texte[i] == '\r')) return true;
  while (i < texte.size()) {
    std::size_t longueur = 1;
    const char32_t c = pointDeCode(texte, i, longueur);
    if (declencheFormule(c)) return true;
    if (!estInvisible(c)) return false;
    i += longueur;
  }
  return false;
}

void ajouterCellule(std::string& sortie, std::string_view valeur) {
  if (valeur.find_first_of(";\"\r\n") == std::string_view::npos) {
    sortie += valeur;
    return;
  }
  sortie += '"';
  for (char c : valeur) {
    if (c == '"') sortie += '"';
    sortie += c;
  }
  sortie += '"';
}

//! The raw text of a stored value: numbers in plain notation with a point, texts as stored.
std::string texteBrut(const json::value& valeur, bool proteger) {
  switch (valeur.kind()) {
    case json::kind::string: {
      std::string_view texte = valeur.get_string();
      if (proteger && aProteger(texte)) return "'" + std::string(texte);
      return std::string(texte);
    }
    case json::kind::double_: return texteNombre(valeur.get_double());
    case json::kind::int64: return std::to_string(valeur.get_int64());
    case json::kind::uint64: return std::to_string(valeur.get_uint64());
    case json::kind::bool_: return valeur.get_bool() ? "true" : "false";
    case json::kind::null: return {};
    default: {
      std::string texte = json::serialize(valeur);
      return proteger && aProteger(texte) ? "'" + texte : texte;
    }
  }
}

//! A number cell: the apostrophe that guards "-500" taken away (a text column exported, then
//! filed under a number field), white space removed, the first comma read as the decimal point;
//! anything that is not a finite number is 0.
double lireNombreCsv(std::string_view cellule) {
  if (cellule.size() > 1 && cellule.front() == '\'' && aProteger(cellule.substr(1))) cellule.remove_prefix(1);
  std::string propre;
  propre.reserve(cellule.size());
  for (std::size_t i = 0; i < cellule.size();) {
    std::size_t longueur = 1;
    if (estEspace(cellule, i, longueur)) {
      i += longueur;
      continue;
    }
    propre.append(cellule.substr(i, longueur));
    i += longueur;
  }
  if (const std::size_t virgule = propre.find(','); virgule != std::string::npos) propre[virgule] = '.';
  if (propre.empty()) return 0.0;
  const std::optional<double> nombre = nombreDepuisTexte(propre);
  return nombre && std::isfinite(*nombre) ? *nombre : 0.0;
}

//! A text cell: the apostrophe the export put before a formula-looking text is taken away.
std::string lireTexteCsv(std::string_view cellule) {
  if (cellule.size() > 1 && cellule.front() == '\'' && aProteger(cellule.substr(1))) cellule.remove_prefix(1);
  return std::string(cellule);
}

bool estVide(const json::value* valeur) {
  return valeur == nullptr || valeur->is_null() || (valeur->is_string() && rogner(valeur->get_string()).empty());
}

}  // namespace

std::string ecrireCsv(const Module& module, const std::vector<const json::object*>& fiches) {
  std::string sortie(bom);
  sortie.reserve(64 + fiches.size() * module.champs.size() * 12);
  bool premiere = true;
  for (const Champ& champ : module.champs) {
    if (!premiere) sortie += ';';
    premiere = false;
    // A label is a text like any other: "+ Frais" must not run in the spreadsheet either.
    ajouterCellule(sortie, aProteger(champ.libelle) ? "'" + std::string(champ.libelle) : std::string(champ.libelle));
  }
  for (const json::object* fiche : fiches) {
    sortie += "\r\n";
    premiere = true;
    for (const Champ& champ : module.champs) {
      if (!premiere) sortie += ';';
      premiere = false;
      const json::value* valeur = fiche->if_contains(champ.cle);
      if (valeur == nullptr) continue;
      // A ticket's lines go in one cell as their JSON text, which the import reads back as it was.
      if (champ.type == TypeChamp::lignes && valeur->is_array()) {
        if (!valeur->get_array().empty()) ajouterCellule(sortie, json::serialize(*valeur));
        continue;
      }
      // Numbers stay numbers: "-500" in an amount column is a value, never a formula.
      ajouterCellule(sortie, texteBrut(*valeur, !valeur->is_number()));
    }
  }
  return sortie;
}

std::vector<std::string> decouperLigneCsv(std::string_view ligne, char separateur) {
  std::vector<std::string> champs;
  std::string courant;
  bool entreGuillemets = false;
  for (std::size_t i = 0; i < ligne.size(); ++i) {
    const char c = ligne[i];
    if (entreGuillemets) {
      if (c == '"') {
        if (i + 1 < ligne.size() && ligne[i + 1] == '"') {
          courant += '"';
          ++i;
        } else {
          entreGuillemets = false;
        }
      } else {
        courant += c;
      }
    } else if (c == '"') {
      entreGuillemets = true;
    } else if (c == separateur) {
      champs.emplace_back(rogner(courant));
      courant.clear();
    } else {
      courant += c;
    }
  }
  champs.emplace_back(rogner(courant));
  return champs;
}

namespace {

//! How far a quoted field may run across lines: past this, its opening quote is taken as a stray
//! character and the lines it would have swallowed are read one by one. Notes of a few lines fit;
//! a lone quote before a name does not join the rest of the file into one record.
constexpr std::size_t maxOctetsEntreGuillemets = 64 * 1024;
constexpr std::size_t maxSautsEntreGuillemets = 20;

//! The lines of the text; a line break inside a quoted field stays in it. A
//! quote opens such a field only where a field starts (an exported value is quoted whole), so a
//! stray inch mark in the middle of a cell never joins the lines that follow.
std::vector<std::string> decouperLignes(std::string_view texte) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  bool entreGuillemets = false;
  std::size_t ouverture = 0;                     // the opening quote of the field being read
  std::size_t sauts = 0;                         // line breaks met since
  std::size_t ignoree = std::string_view::npos;  // a quote that ran too far, read as a character
  const auto garder = [&](std::size_t fin) {
    std::string_view ligne = texte.substr(debut, fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    if (!rogner(ligne).empty()) lignes.emplace_back(ligne);
  };
  for (std::size_t i = 0;; ++i) {
    const bool finie = i >= texte.size();
    const char c = finie ? '\0' : texte[i];
    if (entreGuillemets) {
      if (c == '"' && i + 1 < texte.size() && texte[i + 1] == '"') {
        ++i;
      } else if (c == '"') {
        entreGuillemets = false;
        continue;
      } else if (c == '\n') {
        ++sauts;
      }
      // Left open to the end, or run too far: read again from just after the quote, which
      // opens nothing this time.
      if (finie || sauts > maxSautsEntreGuillemets || (sauts > 0 && i - ouverture > maxOctetsEntreGuillemets)) {
        entreGuillemets = false;
        ignoree = ouverture;
        i = ouverture;
      }
    } else if (finie) {
      break;
    } else if (c == '"' && i != ignoree) {
      std::size_t j = i;
      while (j > debut && (texte[j - 1] == ' ' || texte[j - 1] == '\t')) --j;
      entreGuillemets = j == debut || texte[j - 1] == ';' || texte[j - 1] == ',';
      ouverture = i;
      sauts = 0;
    } else if (c == '\n') {
      garder(i);
      debut = i + 1;
    }
  }
  garder(texte.size());
  return lignes;
}

}  // namespace

std::vector<std::string> lignesCsv(std::string_view texte) {
  if (texte.substr(0, bom.size()) == bom) texte.remove_prefix(bom.size());
  return decouperLignes(texte);
}

LectureCsv lireCsv(const Module& module, std::string_view texte, std::string_view aujourdhui) {
  LectureCsv lecture;
  const std::vector<std::string> lignes = lignesCsv(texte);
  if (lignes.size() < 2) {
    lecture.erreur = messageCsvVide;
    return lecture;
  }
  if (lignes.size() - 1 > maxLignesCsv) {
    lecture.erreur = messageCsvTropLong;
    return lecture;
  }
  const char separateur = lignes.front().find(';') != std::string::npos ? ';' : ',';
  const std::vector<std::string> entetes = decouperLigneCsv(lignes.front(), separateur);
  // Keys and labels folded once: a header may hold thousands of cells.
  std::vector<std::string> cles;
  std::vector<std::u32string> libelles;
  cles.reserve(module.champs.size());
  libelles.reserve(module.champs.size());
  for (const Champ& champ : module.champs) {
    cles.push_back(minusculesAscii(champ.cle));
    libelles.push_back(enMinuscules(versCodePoints(champ.libelle)));
  }
  std::vector<const Champ*> colonnes(entetes.size(), nullptr);
  for (std::size_t k = 0; k < entetes.size(); ++k) {
    if (entetes[k].empty()) continue;
    const std::string entete = lireTexteCsv(entetes[k]);
    const std::string cellule = minusculesAscii(entete);
    const std::u32string plie = enMinuscules(versCodePoints(entete));
    for (std::size_t c = 0; c < module.champs.size(); ++c) {
      if (cellule == cles[c] || plie == libelles[c]) {
        colonnes[k] = &module.champs[c];
        break;
      }
    }
  }
  lecture.fiches.reserve(lignes.size() - 1);
  for (std::size_t n = 1; n < lignes.size(); ++n) {
    const std::vector<std::string> cellules = decouperLigneCsv(lignes[n], separateur);
    json::object lues;
    for (std::size_t k = 0; k < colonnes.size() && k < cellules.size(); ++k) {
      const Champ* champ = colonnes[k];
      if (champ == nullptr) continue;
      if (estChampNombre(*champ)) {
        // An optional amount left empty (a ticket's discount) stays empty, as in a form.
        if (!champ->obligatoire && rogner(cellules[k]).empty()) continue;
        lues[champ->cle] = valeurNombre(lireNombreCsv(cellules[k]));
      } else if (champ->type == TypeChamp::lignes) {
        // Lines that are not a JSON list stay as the text they were, for a person to see.
        const std::string cellule = lireTexteCsv(cellules[k]);
        const std::optional<json::value> liste = cellule.empty() ? std::nullopt : lireJson(cellule);
        if (liste && liste->is_array()) {
          lues[champ->cle] = *liste;
        } else if (!cellule.empty()) {
          lues[champ->cle] = cellule;
        }
      } else {
        lues[champ->cle] = lireTexteCsv(cellules[k]);
      }
    }
    // The record's members in definition order, whatever the order of the file's columns.
    json::object fiche;
    fiche.reserve(module.champs.size() + 1);
    std::optional<json::object> initiales;
    for (const Champ& champ : module.champs) {
      const json::value* lue = lues.if_contains(champ.cle);
      if (champ.automatique != Generateur::aucun && estVide(lue)) {
        if (!initiales) initiales = valeursInitiales(module, aujourdhui);
        fiche[champ.cle] = initiales->at(champ.cle);
      } else if (lue != nullptr) {
        fiche[champ.cle] = *lue;
      }
    }
    fiche["est_exemple"] = false;
    lecture.fiches.push_back(calculerChamps(module, fiche));
  }
  return lecture;
}

}  // namespace tavrin

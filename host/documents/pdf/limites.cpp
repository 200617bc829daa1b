// The bounds of what a description may ask: characters, elements, cells and images counted before
// anything is laid out or decoded, each refused past its bound with a message the user reads.

#include "commun/lecture.hpp"
#include "documents/document.hpp"
#include "documents/pdf/pdf_interne.hpp"

#include <algorithm>

namespace tavrin::documents::pdf {

namespace {

//! Characters, not bytes: what a reader of the message counts.
std::size_t caracteres(std::string_view t) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts
  // once. The bounds are set in characters, and this count matches what the messages say.
  return static_cast<std::size_t>(
      std::count_if(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

//! Characters the documents' font has no glyph for, or that take shaping of their own (Hebrew,
//! Arabic, Indic and East Asian scripts): the documents print them as the font's missing glyph,
//! so a text full of them is no document of ours. Latin, Greek, Cyrillic, punctuation, currency
//! and letter-like signs are the font's.
std::size_t caracteresHorsPolice(std::string_view t) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    // The sequence length is read from the lead byte alone. The bits left after the lead byte's
    // prefix start the code point, and each following byte adds its low six bits. Example: 0xC3
    // 0xA9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut short by the end of the text
    // keeps only the bits read so far.
    const std::size_t longueur = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t point = longueur == 1 ? c : longueur == 2 ? c & 0x1F : longueur == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < longueur && i + k < t.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    }
    i += longueur;
    // Each code point outside the three ranges named in the function's comment adds one.
    const bool dePolice = point < 0x0530 || (point >= 0x1E00 && point < 0x2300) || (point >= 0xFB00 && point < 0xFB07);
    n += dePolice ? 0 : 1;
  }
  return n;
}

}  // namespace

// Groups digits by threes from the right with a space. A space goes before index i when the number
// of digits from i to the end is a multiple of three. Example: "1234567" has 7 digits; at i = 1, 6
// remain, so a space goes there; at i = 4, 3 remain, so another. The result is "1 234 567".
std::string enMilliers(std::int64_t n) {
  const std::string chiffres = std::to_string(n);
  std::string texte;
  for (std::size_t i = 0; i < chiffres.size(); ++i) {
    if (i > 0 && (chiffres.size() - i) % 3 == 0) texte += ' ';
    texte += chiffres[i];
  }
  return texte;
}

// Yields an empty view when there is no string "dataUrl". The view points into the JSON node, so
// it is valid only while that node lives.
std::string_view adresseDe(const json::object& n) {
  const json::value* v = n.if_contains("dataUrl");
  return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

// All counting happens in the constructor: the two footer parts, then every top-level element and
// what it nests. A refused bound throws DescriptionInvalide, so an Inventaire that exists has
// passed every bound, and its images have already been read.
Inventaire::Inventaire(const json::object& d) {
  for (std::string_view partie : {"droite", "gauche"}) {
    if (const json::value* pied = objetOu(d, "pied").if_contains(partie);
        pied != nullptr && pied->is_string() && caracteres(pied->get_string()) > maxCaracteresPied) {
      throw DescriptionInvalide("Pied de page trop long pour le PDF (au plus " + enMilliers(maxCaracteresPied) +
                                " caractères).");
    }
  }
  for (const json::value& n : listeOu(d, "contenu")) element(n);
}

// Each distinct address is read once and kept. A repeated image costs no count and no pixels a
// second time. The count is checked before reading, so at most maxImages images are ever read.
const Image& Inventaire::image(std::string_view adresse) {
  auto trouvee = images_.find(adresse);
  if (trouvee != images_.end()) return trouvee->second;
  if (images_.size() == maxImages) {
    throw DescriptionInvalide("Trop d'images dans le document (au plus " + std::to_string(maxImages) + ").");
  }
  Image image = lireImage(adresse);
  // Pixels are summed over distinct images and checked before the image is stored.
  if ((pixels_ += image.largeur * image.hauteur) > maxPixelsImages) {
    throw DescriptionInvalide("Images trop grandes pour le PDF (au plus " + enMilliers(maxPixelsImages / 1'000'000) +
                              " millions de pixels en tout).");
  }
  return images_.emplace(adresse, std::move(image)).first->second;
}

// One running total for the whole description, nested columns included.
void Inventaire::compter(std::size_t n) {
  if ((elements_ += n) > maxElements) {
    throw DescriptionInvalide("Document trop chargé pour le PDF (au plus " + enMilliers(maxElements) + " éléments).");
  }
}

// A missing or non-string "texte" costs nothing. Three bounds follow: one per text, one for the
// document, and one for characters outside the font across the document.
void Inventaire::texte(const json::object& n) {
  const json::value* t = n.if_contains("texte");
  if (t == nullptr || !t->is_string()) return;
  const std::size_t c = caracteres(t->get_string());
  if (c > maxCaracteresTexte) {
    throw DescriptionInvalide("Texte trop long pour le PDF (au plus " + enMilliers(maxCaracteresTexte) +
                              " caractères par texte).");
  }
  if ((caracteres_ += c) > maxCaracteres) {
    throw DescriptionInvalide("Document trop long pour le PDF (au plus " + enMilliers(maxCaracteres) +
                              " caractères de texte).");
  }
  if ((horsPolice_ += caracteresHorsPolice(t->get_string())) > maxCaracteresHorsPolice) {
    throw DescriptionInvalide("Trop de caractères d'autres écritures pour le PDF (au plus " +
                              enMilliers(maxCaracteresHorsPolice) + ").");
  }
}

// Every element counts one, even when it is not an object or its type is unknown. Columns recurse,
// so nested content adds to the same totals.
void Inventaire::element(const json::value& v) {
  compter(1);
  if (!v.is_object()) return;
  const json::object& n = v.get_object();
  const std::string type = texteOu(n, "type");
  if (type == "texte") {
    texte(n);
  } else if (type == "image") {
    image(adresseDe(n));
  } else if (type == "images") {
    for (const json::value& i : listeOu(n, "images")) {
      compter(1);
      if (i.is_object()) image(adresseDe(i.get_object()));
    }
  } else if (type == "rectangles" || type == "traits") {
    // Each rectangle or rule counts one. The list sits under the key named by the type itself.
    compter(listeOu(n, type).size());
  } else if (type == "colonnes") {
    for (const json::value& c : listeOu(n, "colonnes")) {
      compter(1);
      if (c.is_object()) {
        for (const json::value& e : listeOu(c.get_object(), "contenu")) element(e);
      }
    }
  } else if (type == "tableau") {
    tableau(n);
  }
}

// The column count comes from "largeurs", not from the cells. A row's cells past that count are
// neither counted nor read.
void Inventaire::tableau(const json::object& n) {
  const std::size_t colonnes = listeOu(n, "largeurs").size();
  const json::array& lignes = listeOu(n, "lignes");
  if (colonnes > maxColonnesPdf) {
    throw DescriptionInvalide("Tableau trop large pour le PDF (au plus " + enMilliers(maxColonnesPdf) + " colonnes).");
  }
  if (lignes.size() > maxLignesPdf) {
    throw DescriptionInvalide("Tableau trop long pour le PDF (au plus " + enMilliers(maxLignesPdf) +
                              " lignes) : imprimez une sélection plus courte.");
  }
  // Every row is drawn across every column, a missing cell as an empty one; the header always.
  cellules_ += (lignes.size() + 1 + (n.contains("totaux") ? 1 : 0)) * colonnes;
  // Example: 10 rows, 4 columns and a "totaux" row give (10 + 1 + 1) × 4 = 48 cells. The total
  // runs across every table in the document.
  if (cellules_ > maxCellulesPdf) {
    throw DescriptionInvalide("Tableau trop grand pour le PDF (au plus " + enMilliers(maxCellulesPdf) +
                              " cellules) : imprimez une sélection plus courte.");
  }
  // Only object cells among each row's first `colonnes` cells have their text counted.
  const auto textes = [&](const json::array& ligne) {
    for (std::size_t i = 0; i < std::min(ligne.size(), colonnes); ++i) {
      if (ligne[i].is_object()) texte(ligne[i].get_object());
    }
  };
  textes(listeOu(n, "entete"));
  for (const json::value& l : lignes) {
    if (l.is_array()) textes(l.get_array());
  }
  textes(listeOu(n, "totaux"));
}

}  // namespace tavrin::documents::pdf

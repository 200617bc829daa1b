// Text broken into lines: bytes that are no UTF-8 character replaced, then each paragraph cut at
// its spaces, a word wider than its line between its characters.

#include "documents/pdf/pdf_interne.hpp"

namespace tavrin::documents::pdf {

namespace {

bool estEspace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string utf8Valide(std::string_view t) {
  std::string sortie;
  sortie.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    const std::size_t n = c == 0                    ? 0
                          : c < 0x80                ? 1
                          : (c >= 0xC2 && c < 0xE0) ? 2
                          : (c >= 0xE0 && c < 0xF0) ? 3
                          : (c >= 0xF0 && c < 0xF5) ? 4
                                                    : 0;
    bool entier = n > 0 && i + n <= t.size();
    for (std::size_t k = 1; entier && k < n; ++k) entier = (static_cast<unsigned char>(t[i + k]) & 0xC0) == 0x80;
    if (entier && n >= 3) {
      // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
      const auto d = static_cast<unsigned char>(t[i + 1]);
      entier = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) && !(c == 0xF0 && d < 0x90) &&
               !(c == 0xF4 && d >= 0x90);
    }
    if (entier) {
      sortie.append(t.substr(i, n));
      i += n;
    } else {
      sortie += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return sortie;
}

void Coupeur::paragraphe(std::size_t debut, std::size_t fin) {
  const std::string_view texte = mise_.texte;
  const Forme* espaces = nullptr;  // spaces met before the next word: dropped if the line ends there
  std::size_t debutEspaces = 0;
  for (std::size_t i = debut; i < fin;) {
    const bool blanc = estEspace(texte[i]);
    std::size_t j = i;
    while (j < fin && estEspace(texte[j]) == blanc) ++j;
    const Forme& f = forme_(texte.substr(i, j - i));
    if (blanc) {
      espaces = &f;
      debutEspaces = i;
    } else {
      if (espaces != nullptr) {
        if (!ligne_.morceaux.empty() && x_ + espaces->avance + f.avance > limite_) {
          finirLigne();  // the line breaks on these spaces, which go with it
        } else if (x_ + espaces->avance <= limite_) {
          ajouter(*espaces, 0, espaces->glyphes.size(), debutEspaces);
        }
      }
      espaces = nullptr;
      mot(f, i);
    }
    i = j;
  }
  // Spaces that end a paragraph stay on its line when they fit.
  if (espaces != nullptr && x_ + espaces->avance <= limite_) {
    ajouter(*espaces, 0, espaces->glyphes.size(), debutEspaces);
  }
  finirLigne();
}

void Coupeur::mot(const Forme& f, std::size_t debut) {
  if (x_ + f.avance <= limite_) return ajouter(f, 0, f.glyphes.size(), debut);
  if (!ligne_.morceaux.empty()) finirLigne();
  if (f.avance <= limite_) return ajouter(f, 0, f.glyphes.size(), debut);
  // Wider than a whole line: as many whole clusters (a character and its marks) as fit on each
  // line, at least one, so that nothing is lost and no character is split.
  const std::vector<Glyphe>& g = f.glyphes;
  for (std::size_t premier = 0; premier < g.size();) {
    std::size_t dernier = premier;
    double largeur = 0;
    while (dernier < g.size()) {
      std::size_t k = dernier;
      double cluster = 0;
      do {
        cluster += g[k].avance;
        ++k;
      } while (k < g.size() && g[k].cluster == g[dernier].cluster);
      if (dernier > premier && x_ + largeur + cluster > limite_) break;
      largeur += cluster;
      dernier = k;
    }
    ajouter(f, premier, dernier, debut);
    premier = dernier;
    if (premier < g.size()) finirLigne();
  }
}

void Coupeur::ajouter(const Forme& f, std::size_t premier, std::size_t dernier, std::size_t debut) {
  ligne_.morceaux.push_back({&f, static_cast<std::uint32_t>(premier), static_cast<std::uint32_t>(dernier), debut, x_});
  for (std::size_t k = premier; k < dernier; ++k) x_ += f.glyphes[k].avance;
}

void Coupeur::finirLigne() {
  ligne_.x = x_;  // the line's width until the alignment is known
  mise_.lignes.push_back(std::move(ligne_));
  ligne_ = {};
  x_ = 0;
}

}  // namespace tavrin::documents::pdf

// The layout: the description's blocks read, laid out page after page (a table's header repeated
// on each), then drawn with cairo's PDF surface, every page with its footer.

#include "commun/fabricant.hpp"
#include "commun/lecture.hpp"
#include "documents/pdf/pdf_interne.hpp"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace tavrin::documents::pdf {

namespace {

// ---------------------------------------------------------------------------- reading the description

const json::object& objetDe(const json::value& v) {
  // Every node the layout reads must be an object. Anything else refuses the whole document,
  // whereas Inventaire::element counts a non-object and moves on.
  if (!v.is_object()) throw DescriptionInvalide("Élément du document illisible : un objet est attendu.");
  return v.get_object();
}

// Lengths in points and font sizes reach cairo, which only draws what fits a printed page.
constexpr double longueurMax = 14400;  // the largest page side a PDF allows: 200 inches
constexpr double tailleMin = 1;
constexpr double tailleMax = 200;

// NaN and infinities fail isfinite. Negative lengths down to -14 400 pass.
double longueurDe(const json::value& v) {
  const double l = v.to_number<double>();
  if (!std::isfinite(l) || std::abs(l) > longueurMax) {
    throw DescriptionInvalide("Dimension hors limites dans la description du document (au plus 14 400 points).");
  }
  return l;
}

// A missing key or a non-number gives the default. A number out of range throws instead of falling
// back.
double longueur(const json::object& o, std::string_view cle, double defaut = 0) {
  const json::value* v = o.if_contains(cle);
  return v != nullptr && v->is_number() ? longueurDe(*v) : defaut;
}

double taillePolice(const json::object& o, std::string_view cle, double defaut) {
  const double t = nombreOu(o, cle, defaut);
  // Written negated so that NaN, which fails both comparisons, is refused too.
  if (!(t >= tailleMin && t <= tailleMax)) {
    throw DescriptionInvalide("Taille de police hors limites dans la description du document (1 à 200 points).");
  }
  return t;
}

struct Couleur {
  double r = 0, g = 0, b = 0;
};

// Anything but "#" followed by six characters gives black. Example: "#FF8000" gives (1, 128/255,
// 0). A pair that std::stoi cannot read throws, is caught here, and also gives black.
Couleur couleur(std::string_view hex) {
  Couleur c;
  if (hex.size() != 7 || hex[0] != '#') return c;
  const auto composante = [&](std::size_t i) { return std::stoi(std::string(hex.substr(i, 2)), nullptr, 16) / 255.0; };
  try {
    c = {composante(1), composante(3), composante(5)};
  } catch (const std::exception&) {
    c = {};
  }
  return c;
}

void peindre(cairo_t* cr, const Couleur& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// ---------------------------------------------------------------------------- the layout

using Trace = std::function<void(cairo_t*)>;

enum class Alignement { gauche, centre, droite };

struct StyleTexte {
  double taille = 9;
  bool gras = false;
  bool italique = false;
  Couleur couleur;
  Alignement alignement = Alignement::gauche;
  double interligne = 0;  //!< line height as a factor of the font's; 0 keeps the font's own
};

// Any other word, including the empty one, aligns left.
Alignement alignementDe(std::string_view mot) {
  return mot == "center" ? Alignement::centre : mot == "right" ? Alignement::droite : Alignement::gauche;
}

//! Bold is the family's Medium, as the files are listed.
std::size_t faceDe(const StyleTexte& s) { return (s.gras ? 1 : 0) + (s.italique ? 2 : 0); }

//! Hashes the words cached by their text, found again from a view into the text being laid out.
struct HachageTexte {
  using is_transparent = void;
  // A transparent hash, together with std::equal_to<>, lets find() take a string_view without
  // building a std::string key.
  std::size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
};
using Formes = std::unordered_map<std::string, Forme, HachageTexte, std::equal_to<>>;

class Rendu {
 public:
  // The Inventaire is built in the initializer list, so the whole description is counted and its
  // images are read before any page is set up. largeur_ is the width between the margins, and bas_
  // is the y of the bottom margin. The default page is 595.28 × 841.89 points.
  Rendu(const Faces& polices, const json::object& description)
      : polices_(polices), d_(description), inventaire_(description) {
    const json::object& page = objetOu(d_, "page");
    const json::object& marges = objetOu(d_, "marges");
    largeurPage_ = longueur(page, "largeur", 595.28);
    hauteurPage_ = longueur(page, "hauteur", 841.89);
    gauche_ = longueur(marges, "gauche", 28);
    haut_ = longueur(marges, "haut", 28);
    largeur_ = largeurPage_ - gauche_ - longueur(marges, "droite", 28);
    bas_ = hauteurPage_ - longueur(marges, "bas", 42);
    if (largeurPage_ < 1 || hauteurPage_ < 1)
      throw DescriptionInvalide("Format de page invalide dans la description du document.");
    const json::object& style = objetOu(d_, "style");
    parDefaut_.taille = taillePolice(style, "taille", 9);
    parDefaut_.couleur = couleur(texteOu(style, "couleur"));
  }

  // A first page is opened before any block so that pages_.back() exists. Every page is laid out
  // as traces first, and only then is everything drawn.
  std::string produire() {
    nouvellePage();
    for (const json::value& noeud : listeOu(d_, "contenu")) placerEnFlux(objetDe(noeud));
    return dessiner();
  }

 private:
  // ------------------------------------------------------------------ text
  StyleTexte style(const json::object& n) const {
    // Starts from the document's default style. Bold, italic and alignment are not inherited: when
    // absent they are off and left. The colour is replaced only when the key is present. The line
    // spacing is clamped to 0–3.
    StyleTexte s = parDefaut_;
    s.taille = taillePolice(n, "taille", s.taille);
    s.gras = estVrai(n, "gras");
    s.italique = estVrai(n, "italique");
    if (n.contains("couleur")) s.couleur = couleur(texteOu(n, "couleur"));
    s.alignement = alignementDe(texteOu(n, "alignement"));
    s.interligne = std::clamp(nombreOu(n, "interligne", 0), 0.0, 3.0);
    return s;
  }

  //! Statements repeat the same dates, amounts and statuses: one layout serves every equal cell.
  Mise mise(const std::string& t, const StyleTexte& s, double largeur) {
    // The key holds the text, a 0x1F separator, and every style field that changes the breaking.
    // The colour is left out because it is applied at drawing, so texts that differ only in colour
    // share one layout. The shared layout is returned by pointer, not copied.
    std::string cle = t;
    cle += '\x1f';
    cle += std::to_string(s.taille) + (s.gras ? "g" : "") + (s.italique ? "i" : "") +
           std::to_string(static_cast<int>(s.alignement)) + "/" + std::to_string(largeur) + "/" +
           std::to_string(s.interligne);
    // The layout is computed only when the key is new; later calls return the stored one.
    auto [trouvee, nouvelle] = mises_.try_emplace(std::move(cle));
    if (nouvelle) trouvee->second = nouvelleMise(t, s, largeur);
    return trouvee->second;
  }

  Mise nouvelleMise(std::string_view t, const StyleTexte& s, double largeur) {
    auto m = std::make_shared<MiseEnPage>();
    m->texte = utf8Valide(t);
    const std::size_t face = faceDe(s);
    const Police& p = polices_[face];
    m->police = &p;
    m->taille = s.taille;
    m->echelle = s.taille / p.unites;
    // The limit is in font units: the width divided by the scale. Example: size 9 with 1000 units
    // gives a scale of 0.009, so a 100 pt width becomes about 11 111 units. The 1e-6 lets a line
    // exactly as wide as the limit fit despite rounding.
    const double limite = std::clamp(largeur, 1.0, longueurMax) / m->echelle + 1e-6;
    // The Coupeur shapes through this Rendu's cache, so each word is shaped once per face for the
    // whole document.
    Coupeur coupeur(*m, limite, [this, face](std::string_view mot) -> const Forme& { return forme(face, mot); });
    // Each line feed (LF, CR LF, or a lone CR) starts a paragraph; a text always has one line.
    const std::string_view texte = m->texte;
    for (std::size_t debut = 0;;) {
      // Example: "a\r\nb\rc" gives the paragraphs [0,1), [3,4) and [5,6). An empty text runs one
      // empty paragraph, and a final line feed adds an empty last paragraph; each paragraph ends
      // with finirLigne, so each gives at least one line.
      const std::size_t fin = std::min(texte.find_first_of("\r\n", debut), texte.size());
      coupeur.paragraphe(debut, fin);
      if (fin == texte.size()) break;
      debut = fin + (texte.compare(fin, 2, "\r\n") == 0 ? 2 : 1);
    }
    // Only new layouts reach this point, so a cell repeated from the cache adds its lines once.
    lignesTexte_ += m->lignes.size();
    if (lignesTexte_ > maxLignesTexte) {
      throw DescriptionInvalide("Document trop long pour le PDF (au plus " + enMilliers(maxLignesTexte) +
                                " lignes de texte).");
    }
    // After breaking, l.x holds the line's width; here it becomes the line's starting offset.
    // Example: limit 1000 and width 600 give 400 for right and 200 for centre, in font units.
    for (LigneTexte& l : m->lignes) {
      const double reste = limite - l.x;
      l.x = s.alignement == Alignement::droite ? reste : s.alignement == Alignement::centre ? reste / 2 : 0;
    }
    // A line is as high as the font; a spacing factor sets the distance between baselines, gap included.
    const double hauteurLigne = (p.ascendant + p.descendant) * m->echelle;
    // Example in font units: ascent 800, descent 200, gap 100, scale 0.009 and spacing 1.2. The
    // line height is 9 pt and the step is 1.2 × 1100 × 0.009 = 11.88 pt, so three lines stand 9 +
    // 2 × 11.88 = 32.76 pt high.
    m->pas = s.interligne > 0 ? s.interligne * (p.ascendant + p.descendant + p.espacement) * m->echelle : hauteurLigne;
    m->hauteur = hauteurLigne + static_cast<double>(m->lignes.size() - 1) * m->pas;
    return m;
  }

  //! A word shaped once per face: a 10 000-row statement repeats the same dates and amounts.
  const Forme& forme(std::size_t face, std::string_view mot) {
    // The lookup uses the view and the word's own bytes, tabs included, before any shaping work.
    Formes& formes = formes_[face];
    if (auto trouvee = formes.find(mot); trouvee != formes.end()) return trouvee->second;
    // One HarfBuzz buffer is reused for every word. It is cleared first, and the results are
    // copied into the Forme before the next call.
    hb_buffer_t* tampon = tampon_.get();
    hb_buffer_clear_contents(tampon);
    // A tab is drawn as the space it separates with; same length, so the bytes still match.
    std::string lu(mot);
    std::replace(lu.begin(), lu.end(), '\t', ' ');
    // The whole word is added with offset 0, so each glyph's cluster is a byte offset inside the
    // word.
    hb_buffer_add_utf8(tampon, lu.data(), static_cast<int>(lu.size()), 0, static_cast<int>(lu.size()));
    // Left to right, French: the same shapes on every PC, whatever its language.
    hb_buffer_set_direction(tampon, HB_DIRECTION_LTR);
    hb_buffer_set_language(tampon, hb_language_from_string("fr", -1));
    hb_buffer_guess_segment_properties(tampon);
    hb_shape(polices_[face].harfbuzz, tampon, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(tampon, &n);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(tampon, nullptr);
    Forme f;
    f.octets = static_cast<std::uint32_t>(mot.size());
    f.glyphes.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
      f.glyphes.push_back(
          {infos[i].codepoint, infos[i].cluster, positions[i].x_advance, positions[i].x_offset, positions[i].y_offset});
      // avance is the sum of the x advances in font units; the Coupeur compares it against its
      // limit.
      f.avance += positions[i].x_advance;
    }
    // References to unordered_map elements survive later insertions and rehashes, so the Forme
    // pointers kept in the pieces of a line stay valid.
    return formes.emplace(std::string(mot), std::move(f)).first->second;
  }

  static double hauteurDe(const Mise& m) { return m->hauteur; }

  //! Draws each line in one call, with the characters each glyph stands for: the PDF's text is then
  //! read back, searched and copied as it was written, ligatures included.
  static Trace tracerTexte(Mise m, Couleur c, double x, double y) {
    // The lambda holds the shared layout, which therefore lives as long as the trace.
    return [m = std::move(m), c, x, y](cairo_t* cr) {
      peindre(cr, c);
      cairo_set_font_face(cr, m->police->cairo);
      cairo_set_font_size(cr, m->taille);
      const double e = m->echelle;
      std::vector<cairo_glyph_t> glyphes;
      std::vector<cairo_text_cluster_t> clusters;
      std::string utf8;
      // The first baseline lies one ascent below y, and each line moves down by the step.
      double ligneDeBase = y + m->police->ascendant * e;
      for (const LigneTexte& l : m->lignes) {
        glyphes.clear();
        clusters.clear();
        utf8.clear();
        for (const Morceau& morceau : l.morceaux) {
          const Forme& f = *morceau.forme;
          double xg = x + (l.x + morceau.x) * e;
          // Appends the source bytes the piece covers, from its word's start plus the first
          // glyph's byte offset. A line's text thus holds exactly what its glyphs stand for;
          // spaces dropped at a break are in neither.
          utf8.append(m->texte, morceau.debut + f.octet(morceau.premier),
                      f.octet(morceau.dernier) - f.octet(morceau.premier));
          for (std::size_t g = morceau.premier; g < morceau.dernier; ++g) {
            const Glyphe& glyphe = f.glyphes[g];
            // dy is subtracted because cairo's y grows downward and HarfBuzz's grows upward.
            glyphes.push_back({glyphe.id, xg + glyphe.dx * e, ligneDeBase - glyphe.dy * e});
            xg += glyphe.avance * e;
            // An entry opens at each glyph whose cluster differs from the one before. Its byte
            // count runs to the next cluster's start within the piece, or to the piece's end.
            // Example: clusters 0, 0, 2 open an entry of 2 bytes with two glyphs, then one for the
            // rest.
            if (g == morceau.premier || glyphe.cluster != f.glyphes[g - 1].cluster) {
              std::size_t suivant = g + 1;
              while (suivant < morceau.dernier && f.glyphes[suivant].cluster == glyphe.cluster) ++suivant;
              const std::uint32_t fin =
                  suivant < morceau.dernier ? f.glyphes[suivant].cluster : f.octet(morceau.dernier);
              clusters.push_back({static_cast<int>(fin - glyphe.cluster), 0});
            }
            // cairo needs, in order, each cluster's byte count and glyph count, and together they
            // must cover the line's text and glyphs.
            ++clusters.back().num_glyphs;
          }
        }
        // An empty line draws nothing but still moves the baseline down.
        if (!glyphes.empty()) {
          cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphes.data(),
                                 static_cast<int>(glyphes.size()), clusters.data(), static_cast<int>(clusters.size()),
                                 cairo_text_cluster_flags_t{});
        }
        ligneDeBase += m->pas;
      }
    };
  }

  // ------------------------------------------------------------------ images
  Surface image(std::string_view adresse) {
    // The decoded surface is kept by address. inventaire_.image returns the image already read,
    // since the constructor read every image. The keys view strings inside the description.
    auto trouvee = images_.find(adresse);
    if (trouvee == images_.end()) trouvee = images_.emplace(adresse, decoderImage(inventaire_.image(adresse))).first;
    return trouvee->second;
  }

  //! The size of the image fitted into the box, proportions kept.
  std::pair<double, double> ajustee(const json::object& n) {
    const Surface s = image(adresseDe(n));
    const double l = cairo_image_surface_get_width(s.get());
    const double h = cairo_image_surface_get_height(s.get());
    // The smaller ratio keeps the proportions. Example: a 400 × 200 image in a 100 × 100 box gives
    // min(0.25, 0.5) = 0.25, so 100 × 50. A missing width or height gives a size of 0.
    const double echelle = std::min(longueur(n, "largeur") / l, longueur(n, "hauteur") / h);
    return {l * echelle, h * echelle};
  }

  Trace tracerImage(const json::object& n, double x, double y) {
    const Surface s = image(adresseDe(n));
    const auto [l, h] = ajustee(n);
    // The scale maps the surface's pixels onto the fitted size, and the translation puts its
    // top-left corner at (x, y).
    return [s, x, y, l = l, h = h](cairo_t* cr) {
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, l / cairo_image_surface_get_width(s.get()), h / cairo_image_surface_get_height(s.get()));
      cairo_set_source_surface(cr, s.get(), 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    };
  }

  // ------------------------------------------------------------------ blocks
  //! Height of a block in a width; `traces` receives what draws it at (x, y) when given.
  double bloc(const json::object& n, double x, double y, double largeur, std::vector<Trace>* traces) {
    const std::string type = texteOu(n, "type");
    if (type == "texte") {
      const StyleTexte s = style(n);
      Mise m = mise(texteOu(n, "texte"), s, largeur);
      const double h = hauteurDe(m);
      if (traces != nullptr) traces->push_back(tracerTexte(std::move(m), s.couleur, x, y));
      return h;
    }
    if (type == "image") {
      const auto [l, h] = ajustee(n);
      // The image is centred across the width.
      if (traces != nullptr) traces->push_back(tracerImage(n, x + (largeur - l) / 2, y));
      return h;
    }
    if (type == "images") {
      const double ecart = longueur(n, "ecart");
      double total = 0;
      double h = 0;
      for (const json::value& i : listeOu(n, "images")) {
        const auto [li, hi] = ajustee(objetDe(i));
        // The gap is added between images. Example: widths 100 and 50 with a gap of 10 give a
        // total of 160.
        total += li + (total > 0 ? ecart : 0);
        h = std::max(h, hi);
      }
      double xi = x + (largeur - total) / 2;
      for (const json::value& i : listeOu(n, "images")) {
        const auto [li, hi] = ajustee(objetDe(i));
        // Each image is centred vertically against the tallest.
        if (traces != nullptr) traces->push_back(tracerImage(objetDe(i), xi, y + (h - hi) / 2));
        xi += li + ecart;
      }
      return h;
    }
    // Rectangles stand side by side from x at one common height. Their widths are not held to the
    // block's width.
    if (type == "rectangles") {
      const double h = longueur(n, "hauteur");
      double xi = x;
      for (const json::value& r : listeOu(n, "rectangles")) {
        const double l = longueur(objetDe(r), "largeur");
        const Couleur c = couleur(texteOu(objetDe(r), "couleur"));
        if (traces != nullptr) {
          traces->push_back([=](cairo_t* cr) {
            peindre(cr, c);
            cairo_rectangle(cr, xi, y, l, h);
            cairo_fill(cr);
          });
        }
        xi += l;
      }
      return h;
    }
    // Rules are filled rectangles at their own offset. The block is as high as the lowest rule's
    // bottom: rules at y 4 (1 thick) and y 10 (2 thick) give 12.
    if (type == "traits") {
      double h = 0;
      const double l = longueur(n, "largeur", largeur);
      for (const json::value& t : listeOu(n, "traits")) {
        const double dy = longueur(objetDe(t), "y");
        const double epaisseur = longueur(objetDe(t), "epaisseur", 1);
        const Couleur c = couleur(texteOu(objetDe(t), "couleur"));
        h = std::max(h, dy + epaisseur);
        if (traces != nullptr) {
          traces->push_back([=](cairo_t* cr) {
            peindre(cr, c);
            cairo_rectangle(cr, x, y + dy, l, epaisseur);
            cairo_fill(cr);
          });
        }
      }
      return h;
    }
    if (type == "colonnes") return colonnes(n, x, y, largeur, traces);
    // Tables are laid out only in the flow, by placerEnFlux; one inside columns is refused.
    if (type == "tableau") throw DescriptionInvalide("Un tableau ne peut pas être imbriqué dans un autre élément.");
    throw DescriptionInvalide("Élément inconnu dans la description du document : « " + type + " ».");
  }

  double colonnes(const json::object& n, double x, double y, double largeur, std::vector<Trace>* traces) {
    const json::array& cols = listeOu(n, "colonnes");
    const double ecart = longueur(n, "ecart");
    // The fixed part is the gaps plus the explicit widths, and the rest is split evenly among the
    // columns without a width, never below 0. Example: width 500, gap 10, three columns with one
    // 200 wide give fixe 220, so each of the other two gets 140.
    double fixe = ecart * static_cast<double>(cols.empty() ? 0 : cols.size() - 1);
    std::size_t souples = 0;
    for (const json::value& c : cols) {
      const json::value* l = objetDe(c).if_contains("largeur");
      if (l != nullptr && l->is_number()) {
        fixe += longueurDe(*l);
      } else {
        ++souples;
      }
    }
    const double souple = souples == 0 ? 0 : std::max(0.0, largeur - fixe) / static_cast<double>(souples);
    double xi = x;
    double h = 0;
    for (const json::value& c : cols) {
      const json::object& colonne = objetDe(c);
      const double l = longueur(colonne, "largeur", souple);
      double yi = y;
      for (const json::value& e : listeOu(colonne, "contenu")) {
        const json::object& element = objetDe(e);
        yi += longueur(element, "avant");
        // Each element's "avant" and "apres" spacing stacks within its column. The block is as
        // high as the tallest column.
        yi += bloc(element, xi, yi, l, traces) + longueur(element, "apres");
      }
      h = std::max(h, yi - y);
      xi += l + ecart;
    }
    return h;
  }

  // ------------------------------------------------------------------ flow and pages
  void nouvellePage() {
    // The bound is checked before adding, so pages_ never holds more than maxPages.
    if (pages_.size() == maxPages) {
      throw DescriptionInvalide("Document trop long pour le PDF (au plus " + enMilliers(maxPages) +
                                " pages) : imprimez une sélection plus courte.");
    }
    pages_.emplace_back();
    y_ = haut_;
  }

  void placerEnFlux(const json::object& n) {
    y_ += longueur(n, "avant");
    if (texteOu(n, "type") == "tableau") {
      tableau(n);
    } else {
      // Blocks are kept whole: one that does not fit goes to the next page.
      const double h = bloc(n, gauche_, y_, largeur_, nullptr);
      // When the block moves, y_ returns to the top margin and the "avant" spacing added above is
      // dropped. The test y_ > haut_ avoids breaking forever: a block taller than a page, already
      // at the top, is placed there anyway.
      if (y_ + h > bas_ && y_ > haut_) nouvellePage();
      y_ += bloc(n, gauche_, y_, largeur_, &pages_.back());
    }
    y_ += longueur(n, "apres");
  }

  struct Cellule {
    Mise mise;
    Couleur couleur;
    std::optional<Couleur> fond;
    double avant = 0;
  };
  struct Ligne {
    std::vector<Cellule> cellules;
    double hauteur = 0;
  };

  Ligne ligne(const json::array& cellules, const std::vector<double>& largeurs, double taille, double padH, double padV,
              const StyleTexte& base) {
    Ligne l;
    for (std::size_t i = 0; i < largeurs.size(); ++i) {
      // Cells past the end of the array are empty objects, so every row spans every column. A cell
      // that is not an object refuses the document.
      const json::object& c = i < cellules.size() ? objetDe(cellules[i]) : json::object();
      StyleTexte s = base;
      s.taille = taille;
      // Bold comes from the base or the cell, italic from the base only, and alignment from the
      // cell only.
      s.gras = estVrai(c, "gras") || base.gras;
      if (c.contains("couleur")) s.couleur = couleur(texteOu(c, "couleur"));
      s.alignement = alignementDe(texteOu(c, "alignement"));
      // The text's width is the column's width less the padding on both sides.
      Cellule cellule{mise(texteOu(c, "texte"), s, largeurs[i] - 2 * padH), s.couleur, std::nullopt,
                      longueur(c, "espaceAvant")};
      if (c.contains("fond")) cellule.fond = couleur(texteOu(c, "fond"));
      // The row is as high as its tallest cell, including both paddings and the cell's space
      // before and after.
      l.hauteur = std::max(l.hauteur, 2 * padV + cellule.avant + hauteurDe(cellule.mise) + longueur(c, "espaceApres"));
      l.cellules.push_back(std::move(cellule));
    }
    return l;
  }

  void tracerLigne(Ligne l, const std::vector<double>& largeurs, double padH, double padV) {
    double x = gauche_;
    for (std::size_t i = 0; i < l.cellules.size(); ++i) {
      Cellule& c = l.cellules[i];
      if (c.fond) {
        // A background fills the whole cell at the row's height. The text sits inside the padding,
        // lowered by its space before.
        pages_.back().push_back([x, y = y_, w = largeurs[i], h = l.hauteur, f = *c.fond](cairo_t* cr) {
          peindre(cr, f);
          cairo_rectangle(cr, x, y, w, h);
          cairo_fill(cr);
        });
      }
      // Drawing the row moves y_ down by the row's height.
      pages_.back().push_back(tracerTexte(std::move(c.mise), c.couleur, x + padH, y_ + padV + c.avant));
      x += largeurs[i];
    }
    y_ += l.hauteur;
  }

  //! The grid of one page's part of the table: outer borders, the rule under the header, inner lines.
  void tracerGrille(const json::object& traits, const std::vector<double>& largeurs, std::vector<double> lignesY) {
    // Read once while laying out: drawing then neither reads the description nor meets a refusal.
    const auto trait = [&traits](std::string_view nom) {
      // The three styles are read here, while laying out, and copied into the lambda.
      const json::object& t = objetOu(traits, nom);
      return std::pair{longueur(t, "epaisseur", 0.65), couleur(texteOu(t, "couleur"))};
    };
    const std::pair<double, Couleur> ext = trait("exterieur");
    const std::pair<double, Couleur> sous = trait("sousEntete");
    const std::pair<double, Couleur> inter = trait("interieur");
    pages_.back().push_back([=, gauche = gauche_](cairo_t* cr) {
      const double haut = lignesY.front();
      const double bas = lignesY.back();
      const auto ligneH = [&](double y, std::pair<double, Couleur> t, double x0, double x1) {
        peindre(cr, t.second);
        cairo_set_line_width(cr, t.first);
        cairo_move_to(cr, x0, y);
        cairo_line_to(cr, x1, y);
        cairo_stroke(cr);
      };
      double droite = gauche;
      for (double l : largeurs) droite += l;
      // lignesY holds the top, then the bottom of each row. Its first and last entries are the
      // frame, which the rectangle draws, so the rules go at the entries between them.
      for (std::size_t i = 1; i + 1 < lignesY.size(); ++i) ligneH(lignesY[i], i == 1 ? sous : inter, gauche, droite);
      double x = gauche;
      // A vertical rule runs the full height between each pair of adjacent columns.
      for (std::size_t i = 0; i + 1 < largeurs.size(); ++i) {
        x += largeurs[i];
        peindre(cr, inter.second);
        cairo_set_line_width(cr, inter.first);
        cairo_move_to(cr, x, haut);
        cairo_line_to(cr, x, bas);
        cairo_stroke(cr);
      }
      // The frame is drawn last, over the ends of the inner rules.
      const auto [epaisseur, c] = ext;
      peindre(cr, c);
      cairo_set_line_width(cr, epaisseur);
      cairo_rectangle(cr, gauche, haut, droite - gauche, bas - haut);
      cairo_stroke(cr);
    });
  }

  void tableau(const json::object& n) {
    std::vector<double> largeurs;
    // A width that is not a number gives a 0-wide column, which still takes part in the row.
    for (const json::value& l : listeOu(n, "largeurs")) largeurs.push_back(l.is_number() ? longueurDe(l) : 0);
    // Without columns nothing is drawn and y_ is left alone; placerEnFlux still adds the spacing
    // before and after.
    if (largeurs.empty()) return;
    const double taille = taillePolice(n, "taillePolice", parDefaut_.taille);
    const double padH = longueur(objetOu(n, "rembourrage"), "h", 5);
    const double padV = longueur(objetOu(n, "rembourrage"), "v", 4.8);
    const json::object& traits = objetOu(n, "traits");
    // A table may stand in from both margins, and may have no header row (a table of pairs).
    const double retrait = std::clamp(longueur(n, "retrait"), 0.0, largeur_ / 2);
    const bool avecEntete = n.contains("entete");
    // The indent, clamped to 0 through half the content width, moves the left edge. Retablir's
    // destructor moves it back even when a refusal throws in the middle of the table.
    gauche_ += retrait;
    struct Retablir {
      double& gauche;
      double retrait;
      ~Retablir() { gauche -= retrait; }
    } retablir{gauche_, retrait};
    std::vector<double> lignesY;

    // Each call starts a new grid at the current y_, draws the header when there is one, and
    // records its bottom.
    const auto entete = [&] {
      lignesY = {y_};
      if (!avecEntete) return;
      tracerLigne(ligne(listeOu(n, "entete"), largeurs, taille, padH, padV, parDefaut_), largeurs, padH, padV);
      lignesY.push_back(y_);
    };
    // The header's height is measured once for the first-row check. entete() lays it out again and
    // gets the cached layouts.
    const double hauteurEntete =
        avecEntete ? ligne(listeOu(n, "entete"), largeurs, taille, padH, padV, parDefaut_).hauteur : 0;
    const auto placer = [&](Ligne l) {
      // A row never breaks: it goes to the next page, under the header drawn again.
      if (y_ + l.hauteur > bas_ && lignesY.size() > (avecEntete ? 2U : 1U)) {
        // A page break happens only when this page already holds a body row; lignesY then holds
        // more than its top, plus the header's bottom when there is one. A row taller than a page
        // is therefore placed anyway rather than breaking forever. The grid is closed before the
        // new page.
        tracerGrille(traits, largeurs, lignesY);
        nouvellePage();
        entete();
      }
      tracerLigne(std::move(l), largeurs, padH, padV);
      lignesY.push_back(y_);
    };

    std::vector<json::array> corps;
    // A row that is not an array becomes a row of empty cells. The totals come last as an ordinary
    // row, so they can also move to a new page.
    for (const json::value& l : listeOu(n, "lignes")) corps.push_back(l.is_array() ? l.get_array() : json::array());
    if (n.contains("totaux")) corps.push_back(listeOu(n, "totaux"));
    for (std::size_t r = 0; r < corps.size(); ++r) {
      Ligne l = ligne(corps[r], largeurs, taille, padH, padV, parDefaut_);
      // The header and the first row stay together: when both do not fit and the page is not
      // fresh, a new page comes first.
      if (r == 0 && y_ + hauteurEntete + l.hauteur > bas_ && y_ > haut_) nouvellePage();
      if (r == 0) entete();
      placer(std::move(l));
    }
    // A table with no rows still draws its header and its grid.
    if (corps.empty()) entete();
    tracerGrille(traits, largeurs, lignesY);
  }

  // ------------------------------------------------------------------ output
  static cairo_status_t ecrire(void* cible, const unsigned char* octets, unsigned int taille) {
    // cairo's write callback appends to the std::string passed as its closure.
    try {
      static_cast<std::string*>(cible)->append(reinterpret_cast<const char*>(octets), taille);
      return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
      return CAIRO_STATUS_NO_MEMORY;  // an exception must not cross cairo's C frames
    }
  }

  // The footers are laid out once the page count is known, so "{total}" can be filled in.
  std::string dessiner() {
    // Every footer is laid out before the first page is drawn: a refusal never meets a half-made file.
    const json::object& pied = objetOu(d_, "pied");
    const json::object& marges = objetOu(pied, "marges");
    StyleTexte stylePied = parDefaut_;
    stylePied.taille = taillePolice(pied, "taille", 7.5);
    stylePied.couleur = couleur(texteOu(pied, "couleur"));
    stylePied.alignement = Alignement::droite;
    const double xPied = longueur(marges, "gauche", 28);
    const double largeurPied = largeurPage_ - xPied - longueur(marges, "droite", 28);
    const double apresPied = longueur(marges, "apres", 16);
    const std::string modele = texteOu(pied, "droite");
    const std::string gauchePied = texteOu(pied, "gauche");
    StyleTexte styleGauche = stylePied;
    styleGauche.alignement = Alignement::gauche;
    std::vector<Trace> pieds;
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      std::string numero = modele;
      for (const auto& [marque, valeur] : {std::pair<std::string, std::string>{"{n}", std::to_string(p + 1)},
                                           {"{total}", std::to_string(pages_.size())}}) {
        // Each marker is replaced wherever it appears. Example: "Page {n} / {total}" on the third
        // of 12 pages becomes "Page 3 / 12".
        for (std::size_t i; (i = numero.find(marque)) != std::string::npos;) numero.replace(i, marque.size(), valeur);
      }
      // Each page's number is its own text with its own cached layout, and its lines count towards
      // the text-line bound. The footer sits apresPied above the page's bottom edge.
      const Mise m = mise(numero, stylePied, largeurPied);
      pieds.push_back(tracerTexte(m, stylePied.couleur, xPied, hauteurPage_ - apresPied - hauteurDe(m)));
      // An optional left part of the footer, on the same baseline band.
      if (!gauchePied.empty()) {
        const Mise g = mise(gauchePied, styleGauche, largeurPied);
        // Both parts are folded into one trace so that pieds keeps exactly one trace per page.
        const Trace droite = pieds.back();
        const Trace gauche = tracerTexte(g, stylePied.couleur, xPied, hauteurPage_ - apresPied - hauteurDe(g));
        pieds.back() = [droite, gauche](cairo_t* cr) {
          gauche(cr);
          droite(cr);
        };
      }
    }

    std::string pdf;
    // Owned so that a failure while drawing frees the half-written document.
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_pdf_surface_create_for_stream(ecrire, &pdf, largeurPage_, hauteurPage_), cairo_surface_destroy);
    // Every cairo status is checked through verifierCairo: after creating the surface and the
    // context, after each page, and after finishing.
    verifierCairo(cairo_surface_status(surface.get()), "Rendu PDF");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, std::string(fabricant::produit).c_str());
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> contexte(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = contexte.get();
    verifierCairo(cairo_status(cr), "Rendu PDF");
    // Metrics as printed, not snapped to a screen's pixels: the glyphs stand where HarfBuzz put them.
    const std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
        cairo_font_options_create(), cairo_font_options_destroy);
    // Hinting is turned off in both metrics and outlines.
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options.get());
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      for (const Trace& trace : pages_[p]) trace(cr);
      // Clearing a page's traces releases the layouts and surfaces they captured.
      pages_[p].clear();  // what a page held is freed as soon as it is drawn
      pieds[p](cr);
      cairo_show_page(cr);
      // cairo's errors stick to the context (an image pattern it could not make, a write that
      // failed): the first one ends the document.
      verifierCairo(cairo_status(cr), "Rendu PDF");
    }
    // The context is released before the surface is finished. Finishing pushes the remaining
    // output through ecrire into pdf, and its status is checked before the bytes are returned.
    contexte.reset();
    cairo_surface_finish(surface.get());
    verifierCairo(cairo_surface_status(surface.get()), "Rendu PDF");
    return pdf;
  }

  // Kept by reference: rendre's caller owns the fonts and the description and keeps them alive for
  // the whole rendering.
  const Faces& polices_;
  const json::object& d_;
  double largeurPage_ = 0, hauteurPage_ = 0, gauche_ = 0, haut_ = 0, largeur_ = 0, bas_ = 0;
  StyleTexte parDefaut_;
  // The current vertical position on the last page of pages_.
  double y_ = 0;
  Inventaire inventaire_;
  std::size_t lignesTexte_ = 0;
  // One list of traces per page, filled while laying out and emptied while drawing.
  std::vector<std::vector<Trace>> pages_;
  std::map<std::string_view, Surface> images_;
  std::unordered_map<std::string, Mise> mises_;
  // One word cache per face, indexed by faceDe: plain, bold, italic, bold italic.
  std::array<Formes, fichiersPolices.size()> formes_;
  std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> tampon_{hb_buffer_create(), hb_buffer_destroy};
};

}  // namespace

// The Rendu is a temporary, so every cache lives for one document only.
std::string rendre(const Faces& polices, const json::object& description) {
  return Rendu(polices, description).produire();
}

}  // namespace tavrin::documents::pdf

// The two renditions of a DocumentA4: the description the host's PDF engine draws, and the print
// page the window prints. Both follow the same identity header, table and signature block.

#include "commun/densites.hpp"
#include "commun/lecture.hpp"
#include "commun/texte.hpp"
#include "documents/document.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

// Palette of the PDF description. The print page's CSS repeats the same hex values literally, so a
// colour change has to be made in both places.
constexpr std::string_view bleu = "#1D3F91";
constexpr std::string_view ocre = "#E8A808";
constexpr std::string_view encre = "#111318";
constexpr std::string_view ardoise = "#334155";
constexpr std::string_view gris = "#5A6070";
constexpr std::string_view trait = "#94A3B8";
constexpr std::string_view bord = "#64748B";

// A static empty object lets the readers return a reference in every case without pointing at a
// temporary.
const json::object& objetVide() {
  static const json::object vide;
  return vide;
}

// An index out of range or a non-string entry gives an empty text, so a number in a row or a short
// row draws as blank cells.
std::string texteDeListe(const json::array& liste, std::size_t i) {
  return i < liste.size() && liste[i].is_string() ? std::string(liste[i].get_string()) : std::string();
}

// Upper-cases code point by code point through majuscule for the PDF title; the print page
// upper-cases the title with CSS instead.
std::string enCapitales(std::string_view t) {
  std::u32string points = versCodePoints(t);
  for (char32_t& c : points) c = majuscule(c);
  return versUtf8(points);
}

//! The pieces both renditions share, read once from the document.
struct Lecture {
  // Holds references into the document, so a Lecture must not outlive the document it reads; both
  // renditions build it on the stack.
  const json::object& document;
  const json::object& structure;
  std::string orientation;
  MetriquesPage m;
  std::string format;
  std::string densite;

  // Members initialise in declaration order: m and format read `orientation`, which is declared
  // before them, so moving that field below them would read it unset.
  explicit Lecture(const json::object& d)
      : document(d),
        structure(objetOu(d, "structure")),
        orientation(texteOu(d, "orientation") == "landscape" ? "landscape" : "portrait"),
        m(metriquesPage(orientation)),
        format(orientation == "landscape" ? "A4 Paysage" : "A4 Portrait"),
        densite(texteOu(d, "densiteTableau")) {
    // Only "compact" and "confort" are kept; any other word, or none, is read as "normal".
    if (densite != "compact" && densite != "confort") densite = "normal";
  }

  // The organisation name always comes first, even when empty. After it come each "niveaux" entry
  // that is a non-blank string; other entries are skipped.
  std::vector<std::string> lignesIdentite() const {
    std::vector<std::string> lignes{texteOu(structure, "nomOrganisme")};
    for (const json::value& niveau : listeOu(structure, "niveaux")) {
      if (niveau.is_string() && !rogner(niveau.get_string()).empty()) lignes.emplace_back(niveau.get_string());
    }
    return lignes;
  }
  // "Date : …" is never empty because of its prefix. The reference part appears only when the
  // document has one: always for a sheet, for a list only with a single record, and never for a
  // blank form.
  std::vector<std::string> mentions() const {
    std::vector<std::string> parties;
    for (const std::string& partie :
         {texteOu(structure, "mentionsDroite"),
          texteOu(document, "reference").empty() ? std::string() : "Réf. : " + texteOu(document, "reference"),
          "Date : " + texteOu(document, "dateDocument")}) {
      if (!partie.empty()) parties.push_back(partie);
    }
    return parties;
  }
  // An empty text means no image; both renditions test emptiness rather than the flag.
  std::string logo() const { return estVrai(structure, "afficherLogo") ? texteOu(structure, "logoDataUrl") : ""; }
  std::string signature() const {
    return estVrai(structure, "apposerSignature") ? texteOu(structure, "signatureDataUrl") : "";
  }
  std::string cachet() const { return estVrai(structure, "apposerCachet") ? texteOu(structure, "cachetDataUrl") : ""; }
  // A blank city gives an underline to fill by hand; the date is appended as stored.
  std::string faitA() const {
    const std::string ville = texteOu(structure, "villeSignature");
    return "Fait à " + (rogner(ville).empty() ? std::string("________") : ville) + ", le " +
           texteOu(document, "dateDocument");
  }
  std::string fonction() const {
    const std::string f = texteOu(structure, "signataireFonction");
    return rogner(f).empty() ? "Le Responsable" : f;
  }
  // Title and name are joined by one space, and blank parts are skipped: "Dr" with an empty name
  // gives "Dr".
  std::string signataire() const {
    std::string nom;
    for (const std::string& partie : {texteOu(structure, "signataireTitre"), texteOu(structure, "signataireNom")}) {
      if (rogner(partie).empty()) continue;
      if (!nom.empty()) nom += ' ';
      nom += partie;
    }
    return nom;
  }
  // The header count sets the column count for every row. Longer rows and totals are cut, and
  // shorter ones are padded with empty cells.
  std::size_t colonnes() const { return listeOu(document, "entetes").size(); }
  //! The cell's own triple, or an empty object.
  const json::object& tripleCellule(std::size_t ligne, std::size_t colonne) const {
    const json::array& lignes = listeOu(document, "alignementsCellules");
    if (ligne >= lignes.size() || !lignes[ligne].is_array()) return objetVide();
    const json::array& triples = lignes[ligne].get_array();
    return colonne < triples.size() && triples[colonne].is_object() ? triples[colonne].get_object() : objetVide();
  }
  const json::object& tripleEntete(std::size_t colonne) const {
    const json::array& triples = listeOu(document, "alignementsEntetes");
    return colonne < triples.size() && triples[colonne].is_object() ? triples[colonne].get_object() : objetVide();
  }
  // Takes the triple's "h", or else the column's entry in "alignements". Any result other than
  // "center" or "right" becomes "left".
  std::string alignement(const json::object& triple, std::size_t colonne) const {
    std::string h = texteOu(triple, "h");
    if (h.empty()) h = texteDeListe(listeOu(document, "alignements"), colonne);
    return h == "center" || h == "right" ? h : "left";
  }
};

// ---------------------------------------------------------------------------- PDF description

json::object noeudTexte(std::string t, double taille, std::string_view couleur, std::string_view alignement,
                        bool gras = false, bool italique = false) {
  return {{"type", "texte"},          {"texte", std::move(t)}, {"taille", taille},    {"couleur", couleur},
          {"alignement", alignement}, {"gras", gras},          {"italique", italique}};
}

// Only positive space is written, so a zero leaves the node without the key at all.
json::object espace(json::object noeud, double avant, double apres) {
  if (avant > 0) noeud["avant"] = avant;
  if (apres > 0) noeud["apres"] = apres;
  return noeud;
}

json::object noeudImage(const std::string& dataUrl, double largeur, double hauteur) {
  return {{"type", "image"}, {"dataUrl", dataUrl}, {"largeur", largeur}, {"hauteur", hauteur}};
}

std::string joindre(const std::vector<std::string>& lignes) {
  std::string t;
  for (const std::string& l : lignes) t += (t.empty() ? "" : "\n") + l;
  return t;
}

//! Space above and below a cell's text from its triple's `v` and `pad`.
void espacementVertical(json::object& cellule, const json::object& triple) {
  const std::string pad = texteOu(triple, "pad");
  const std::string v = texteOu(triple, "v");
  const double s = pad == "confort" ? 4 : pad == "compact" ? 1.5 : 2.5;
  double avant = 0;
  double apres = 0;
  if (v == "top") {
    apres = 2 * s;
  } else if (v == "bottom") {
    avant = 2 * s;
  } else if (pad == "confort") {
    avant = apres = s;
  }
  cellule["espaceAvant"] = avant;
  cellule["espaceApres"] = apres;
}

// Builds the table node: widths, a blue header row, body rows striped on every other row, an
// optional grey totals row, padding by density, and three kinds of rules.
json::object tableauPdf(const Lecture& l) {
  // Past the engine's bounds the table is refused: a column and a row beyond are enough to say so,
  // where copying it all would build a million cells for a 7 KB document of 1 000 × 1 000.
  const std::size_t n = std::min(l.colonnes(), maxColonnesPdf + 1);
  const bool paysage = l.orientation == "landscape";
  // Narrower type for wide tables: landscape uses 8 pt from 8 columns and 8.5 below that; portrait
  // uses 8.2 pt from 6 columns and 9 below that.
  const double taille = paysage ? (n >= 8 ? 8 : 8.5) : (n >= 6 ? 8.2 : 9);
  json::array largeurs;
  const json::array& pourcents = listeOu(l.document, "largeursColonnes");
  for (std::size_t i = 0; i < n; ++i) {
    // The stored percentages are used only when their count equals n; otherwise the width is split
    // evenly. A portrait sheet's {34, 66} gives 183.26 and 356.74 pt.
    const bool fournies = pourcents.size() == n && pourcents[i].is_number();
    largeurs.emplace_back(fournies ? pourcents[i].to_number<double>() * l.m.largeurUtilePt / 100
                                   : l.m.largeurUtilePt / static_cast<double>(n));
  }
  json::array entete;
  const json::array& entetes = listeOu(l.document, "entetes");
  for (std::size_t i = 0; i < n; ++i) {
    json::object cellule{{"texte", texteDeListe(entetes, i)},
                         {"alignement", l.alignement(l.tripleEntete(i), i)},
                         {"gras", true},
                         {"couleur", "#FFFFFF"},
                         {"fond", bleu}};
    espacementVertical(cellule, l.tripleEntete(i));
    entete.emplace_back(std::move(cellule));
  }
  json::array lignes;
  const json::array& donnees = listeOu(l.document, "lignes");
  // Copies at most one row past the row limit or the cell limit. With 20 columns that is min(25
  // 001, 250 000 / 20 + 1) = 12 501 rows; with 10 columns the row limit of 25 001 applies.
  const std::size_t copiees =
      std::min({donnees.size(), maxLignesPdf + 1, maxCellulesPdf / std::max<std::size_t>(n, 1) + 1});
  for (std::size_t r = 0; r < copiees; ++r) {
    json::array ligne;
    // A row that is not an array is drawn as empty cells.
    const json::array& valeurs = donnees[r].is_array() ? donnees[r].get_array() : json::array();
    for (std::size_t i = 0; i < n; ++i) {
      json::object cellule{{"texte", texteDeListe(valeurs, i)}, {"alignement", l.alignement(l.tripleCellule(r, i), i)}};
      // Shades the second, fourth and later rows, the same rows the print page's CSS
      // nth-child(even) shades.
      if (r % 2 == 1) cellule["fond"] = "#F8FAFC";
      espacementVertical(cellule, l.tripleCellule(r, i));
      ligne.emplace_back(std::move(cellule));
    }
    lignes.emplace_back(std::move(ligne));
  }
  json::object tableau{{"type", "tableau"},
                       {"largeurs", std::move(largeurs)},
                       {"taillePolice", taille},
                       {"entete", std::move(entete)},
                       {"lignes", std::move(lignes)}};
  // The totals have no triples, so each cell takes the column's default alignment and no vertical
  // spacing.
  const json::array& totaux = listeOu(l.document, "ligneTotaux");
  if (!totaux.empty()) {
    json::array ligne;
    for (std::size_t i = 0; i < n; ++i) {
      ligne.emplace_back(json::object{{"texte", texteDeListe(totaux, i)},
                                      {"alignement", l.alignement(objetVide(), i)},
                                      {"gras", true},
                                      {"fond", "#E4E7EC"}});
    }
    tableau["totaux"] = std::move(ligne);
  }
  // Portrait reduces the horizontal padding by 0.5 without going below 3.5: normal 5 becomes 4.5,
  // confort 7.5 becomes 7, and compact stays 3.5.
  const double h = l.densite == "compact" ? 3.5 : l.densite == "confort" ? 7.5 : 5;
  const double v = l.densite == "compact" ? 3 : l.densite == "confort" ? 7.2 : 4.8;
  tableau["rembourrage"] = {{"h", paysage ? h : std::max(3.5, h - 0.5)}, {"v", v}};
  tableau["traits"] = {{"exterieur", {{"epaisseur", 0.9}, {"couleur", bord}}},
                       {"sousEntete", {{"epaisseur", 0.9}, {"couleur", trait}}},
                       {"interieur", {{"epaisseur", 0.65}, {"couleur", trait}}}};
  return tableau;
}

// A 240 pt right-hand column, pushed right by an empty star column, unbreakable and set 22 pt
// below the table. With a signature or stamp image it shows the images and "Signature importée";
// with neither it leaves a tall blank space to sign by hand.
json::object signaturePdf(const Lecture& l) {
  json::array pile;
  pile.emplace_back(espace(noeudTexte(l.faitA(), 8.5, "#475569", "center"), 0, 5));
  pile.emplace_back(espace(noeudTexte(l.fonction(), 10, encre, "center", true), 0, 8));
  const std::string signature = l.signature();
  const std::string cachet = l.cachet();
  if (!signature.empty() || !cachet.empty()) {
    json::array images;
    if (!signature.empty()) images.emplace_back(noeudImage(signature, 105, 64));
    if (!cachet.empty()) images.emplace_back(noeudImage(cachet, 72, 72));
    pile.emplace_back(espace({{"type", "images"}, {"ecart", 8}, {"images", std::move(images)}}, 2, 6));
    pile.emplace_back(espace(noeudTexte("Signature importée", 7, bord, "center", false, true), 0, 4));
  } else {
    pile.emplace_back(espace(noeudTexte("Signature et cachet", 8, gris, "center"), 18, 32));
  }
  if (const std::string nom = l.signataire(); !nom.empty()) {
    pile.emplace_back(noeudTexte(nom, 10, bleu, "center", true));
  }
  return espace({{"type", "colonnes"},
                 {"insecable", true},
                 {"ecart", 0},
                 {"colonnes",
                  {{{"largeur", "*"}, {"contenu", json::array()}}, {{"largeur", 240}, {"contenu", std::move(pile)}}}}},
                22, 0);
}

// ---------------------------------------------------------------------------- print page

std::string echapper(std::string_view t) {
  // Every attribute in this page is written in double quotes, which is why the double quote is
  // among the four characters replaced.
  std::string resultat;
  resultat.reserve(t.size());
  for (char c : t) {
    switch (c) {
      case '&': resultat += "&amp;"; break;
      case '<': resultat += "&lt;"; break;
      case '>': resultat += "&gt;"; break;
      case '"': resultat += "&quot;"; break;
      default: resultat += c;
    }
  }
  return resultat;
}

// Converts a density word to the CSS padding text margeDensite gives for it.
std::string paddingCss(std::string_view pad) { return std::string(margeDensite(pad)); }

// The cell's own "pad" wins over the table's density. Any "v" other than "top" or "bottom" is
// drawn as middle.
std::string celluleHtml(std::string_view balise, const std::string& contenu, const json::object& triple,
                        const std::string& alignement, const std::string& densite) {
  const std::string v = texteOu(triple, "v");
  const std::string pad = texteOu(triple, "pad");
  return "<" + std::string(balise) + " style=\"text-align:" + alignement +
         ";vertical-align:" + (v == "top" || v == "bottom" ? v : "middle") +
         ";padding:" + paddingCss(pad.empty() ? densite : pad) + "\">" + echapper(contenu) + "</" +
         std::string(balise) + ">";
}

}  // namespace

// Draws, from top to bottom: a two-colour band, a three-column header (identity, logo, mentions),
// a double rule, the capitalised title, the table, and the signature block when the document is
// signable.
json::object construireDescriptionPdf(const json::object& document) {
  const Lecture l(document);
  // The blue part takes 74% of the usable width, rounded: landscape gives round(581.64) = 582 blue
  // and 204 ocre, and portrait gives 399 and 140.
  const double premiere = std::round(0.74 * l.m.largeurUtilePt);
  json::array contenu;
  contenu.emplace_back(espace(
      {{"type", "rectangles"},
       {"hauteur", 5},
       {"rectangles",
        {{{"largeur", premiere}, {"couleur", bleu}}, {{"largeur", l.m.largeurUtilePt - premiere}, {"couleur", ocre}}}}},
      0, 10));
  json::array centre;
  if (const std::string logo = l.logo(); !logo.empty()) centre.emplace_back(noeudImage(logo, 96, 54));
  contenu.emplace_back(
      espace({{"type", "colonnes"},
              {"ecart", 10},
              {"colonnes",
               {{{"largeur", "*"}, {"contenu", {noeudTexte(joindre(l.lignesIdentite()), 9.5, bleu, "left", true)}}},
                {{"largeur", 108}, {"contenu", std::move(centre)}},
                {{"largeur", "*"}, {"contenu", {noeudTexte(joindre(l.mentions()), 8.5, ardoise, "right")}}}}}},
             0, 10));
  contenu.emplace_back(
      espace({{"type", "traits"},
              {"largeur", l.m.largeurUtilePt},
              {"traits",
               {{{"y", 0}, {"epaisseur", 1.5}, {"couleur", bleu}}, {{"y", 3}, {"epaisseur", 0.8}, {"couleur", ocre}}}}},
             0, 14));
  contenu.emplace_back(espace(noeudTexte(enCapitales(texteOu(document, "titre")), 13.5, encre, "center", true), 0, 12));
  contenu.emplace_back(tableauPdf(l));
  if (estVrai(document, "signable")) contenu.emplace_back(signaturePdf(l));
  // The margins are written as literal numbers, not taken from m. The footer text carries "{n}"
  // and "{total}" as written.
  return {{"page", {{"largeur", l.m.largeurPt}, {"hauteur", l.m.hauteurPt}, {"orientation", l.orientation}}},
          {"marges", {{"gauche", 28}, {"haut", 28}, {"droite", 28}, {"bas", 42}}},
          {"style", {{"police", "Roboto"}, {"taille", l.m.taillePolicePt}, {"couleur", encre}}},
          {"styles", {{"titre", {{"taille", 13.5}, {"gras", true}, {"couleur", encre}}}}},
          {"contenu", std::move(contenu)},
          {"pied",
           {{"gauche", ""},
            {"droite", l.format + " · Page {n} sur {total}"},
            {"taille", 7.5},
            {"couleur", gris},
            {"marges", {{"gauche", 28}, {"droite", 28}, {"avant", 8}, {"apres", 16}}}}}};
}

// Builds the same layout as the PDF description, in HTML with inline CSS, and escapes every text
// and image source written into the page.
std::string construirePageImpression(const json::object& document) {
  const Lecture l(document);
  const bool paysage = l.orientation == "landscape";
  // The CSS page margins, 10mm in landscape and 12mm in portrait, are written literally here and
  // repeat margeCssMm's values.
  std::string html = "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" +
                     echapper(texteOu(document, "titre")) + "</title><style>" + "@page{size:A4 " +
                     (paysage ? "landscape" : "portrait") + ";margin:" + (paysage ? "10mm" : "12mm") +
                     "}*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
                     "body{font-family:Inter,Arial,sans-serif;color:#111318;background:#fff;margin:0}"
                     ".bande{height:5px;background:linear-gradient(90deg,#1D3F91 0 74%,#E8A808 74% 100%);"
                     "margin-bottom:10px}"
                     ".entete{display:grid;grid-template-columns:1fr auto 1fr;gap:14px;align-items:center;"
                     "padding:12px;border-bottom:2px solid #1D3F91;margin-bottom:16px}"
                     ".nom{font-weight:800;color:#1D3F91;font-size:15px}"
                     ".logo{max-height:54px;max-width:110px;object-fit:contain}"
                     ".mentions{font-size:11.5px;color:#334155;text-align:right;white-space:pre-line}"
                     "h1{text-align:center;font-size:16px;text-transform:uppercase;margin:0 0 14px}"
                     "table{width:100%;border-collapse:collapse;border:1pt solid #64748B;font-size:" +
                     (paysage ? "11px" : "12px") +
                     "}thead{display:table-header-group}tr{break-inside:avoid}"
                     "th{background:#1D3F91;color:#fff;border:0.75pt solid #93A8D8;overflow-wrap:anywhere}"
                     "td{border:0.75pt solid #94A3B8;overflow-wrap:anywhere}"
                     "tbody tr:nth-child(even) td{background:#F8FAFC}"
                     "tr.totaux td{background:#E4E7EC;font-weight:700}"
                     ".signature{width:270px;margin:24px 0 0 auto;text-align:center;font-size:12px;"
                     "break-inside:avoid}"
                     ".fonction{font-weight:700;margin-top:4px}"
                     ".images{display:flex;justify-content:center;gap:12px;margin:8px 0}"
                     ".images .sig{max-height:66px;max-width:130px}.images .cachet{max-height:76px;max-width:76px}"
                     ".importee{font-size:10px;font-style:italic;color:#64748B}"
                     ".vide{font-size:11px;color:#64748B;margin:26px 0 34px}"
                     ".signataire{font-weight:800;color:#1D3F91;margin-top:6px}"
                     ".pied{margin-top:20px;padding-top:8px;border-top:1px solid #CBD5E1;font-size:10.5px;"
                     "color:#5A6070;display:flex;justify-content:space-between}"
                     "</style></head><body><div class=\"bande\"></div><div class=\"entete\"><div class=\"nom\">" +
                     echapper(texteOu(l.structure, "nomOrganisme")) + "</div><div>";
  if (const std::string logo = l.logo(); !logo.empty())
    html += "<img class=\"logo\" src=\"" + echapper(logo) + "\" alt=\"\">";
  html += "</div><div class=\"mentions\">";
  const std::vector<std::string> mentions = l.mentions();
  // The mentions are joined by newlines and shown as separate lines through white-space:pre-line.
  for (std::size_t i = 0; i < mentions.size(); ++i) html += (i == 0 ? "" : "\n") + echapper(mentions[i]);
  html += "</div></div><h1>" + echapper(texteOu(document, "titre")) + "</h1><table><thead><tr>";
  const json::array& entetes = listeOu(document, "entetes");
  for (std::size_t i = 0; i < l.colonnes(); ++i) {
    html +=
        celluleHtml("th", texteDeListe(entetes, i), l.tripleEntete(i), l.alignement(l.tripleEntete(i), i), l.densite);
  }
  html += "</tr></thead><tbody>";
  const json::array& lignes = listeOu(document, "lignes");
  // Unlike tableauPdf, every row is written, with no row or cell limit.
  for (std::size_t r = 0; r < lignes.size(); ++r) {
    html += "<tr>";
    const json::array& valeurs = lignes[r].is_array() ? lignes[r].get_array() : json::array();
    for (std::size_t i = 0; i < l.colonnes(); ++i) {
      html += celluleHtml("td", texteDeListe(valeurs, i), l.tripleCellule(r, i), l.alignement(l.tripleCellule(r, i), i),
                          l.densite);
    }
    html += "</tr>";
  }
  if (const json::array& totaux = listeOu(document, "ligneTotaux"); !totaux.empty()) {
    html += "<tr class=\"totaux\">";
    for (std::size_t i = 0; i < l.colonnes(); ++i) {
      html += celluleHtml("td", texteDeListe(totaux, i), objetVide(), l.alignement(objetVide(), i), l.densite);
    }
    html += "</tr>";
  }
  html += "</tbody></table>";
  if (estVrai(document, "signable")) {
    html += "<div class=\"signature\"><div>" + echapper(l.faitA()) + "</div><div class=\"fonction\">" +
            echapper(l.fonction()) + "</div>";
    const std::string signature = l.signature();
    const std::string cachet = l.cachet();
    if (!signature.empty() || !cachet.empty()) {
      html += "<div class=\"images\">";
      if (!signature.empty()) html += "<img class=\"sig\" src=\"" + echapper(signature) + "\" alt=\"\">";
      if (!cachet.empty()) html += "<img class=\"cachet\" src=\"" + echapper(cachet) + "\" alt=\"\">";
      html += "</div><div class=\"importee\">Signature importée</div>";
    } else {
      html += "<div class=\"vide\">Signature et cachet</div>";
    }
    if (const std::string nom = l.signataire(); !nom.empty()) {
      html += "<div class=\"signataire\">" + echapper(nom) + "</div>";
    }
    html += "</div>";
  }
  // The footer text is the literal "Page 1 / 1", whatever number of pages the window prints.
  html += "<div class=\"pied\"><span></span><span>" + l.format + " · Page 1 / 1</span></div></body></html>";
  return html;
}

}  // namespace tavrin

/*
 * Derives how a field appears on a form from its label, type, key and options: a short label, help
 * text, an example, a tooltip, an estimated label width, and whether it may take half the width.
 * It then groups fields into weighted rows for wide forms and into pairs of half-width boxes for
 * phones. Labels are handled as UTF-32 code points. Each code point is folded one to one for case
 * and accents, so a pattern found in the folded copy is edited at the same index in the original.
 * presentationChamp feeds agencementTelephone, while agencementFormulaire works only from keys,
 * types and labels through profilEtPoids and repartir.
 */
#include "workspace/presentation.hpp"

#include "commun/texte.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tavrin {

namespace {

using Texte = std::u32string;

Texte u(std::string_view texte) { return versCodePoints(texte); }

Texte rognerU(Texte t) {
  while (!t.empty() && estEspace(t.front())) t.erase(t.begin());
  while (!t.empty() && estEspace(t.back())) t.pop_back();
  return t;
}

//! Case- and accent-insensitive key of a text, position for position, so that a fragment found in
//! the key is edited at the same place in the text.
Texte cleComparaison(std::u32string_view t) {
  // Each code point is replaced by exactly one, so the key has the length of the text and any
  // index found in it is valid in the text.
  Texte cle(t);
  for (char32_t& c : cle) c = plierCaractere(c);
  return cle;
}

bool contientU(std::u32string_view t, std::u32string_view fragment) {
  return t.find(fragment) != std::u32string_view::npos;
}

//! The currency codes of the region that a label may name: a bracketed one is no hint, and a
//! computed field whose label names one carries the currency of the settings instead.
constexpr std::array<std::u32string_view, 4> codesDevise = {U"FCFA", U"XAF", U"XOF", U"CDF"};

//! The bracketed currency mentions that the short label drops, wider than the codes above since
//! labels written elsewhere name dollars, euros or spell the franc "F CFA".
constexpr std::array<std::u32string_view, 7> mentionsDevise = {U"FCFA", U"XAF", U"XOF",  U"CDF",
                                                               U"USD",  U"EUR", U"F CFA"};

//! Key fragments of the computed fields that read as money on a form and carry the currency after
//! their label; averages and percentages are computed too but are not money.
constexpr std::array<std::string_view, 9> clesAvecDevise = {"montant", "solde",  "total", "part_", "reste",
                                                            "arriere", "avance", "cout",  "prix"};
constexpr std::array<std::string_view, 3> clesSansDevise = {"moyenne", "pct", "pourcent"};

//! Key fragments of whole numbers that are money, years or measures rather than counts of pieces:
//! they keep a moderate box, where a count gets a compact one.
constexpr std::array<std::string_view, 17> clesEntierNonCompte = {
    "montant", "prix", "cout",   "valeur", "solde",    "reste",    "verse",   "attendu",   "salaire",
    "loyer",   "taxe", "budget", "annee",  "compteur", "kilometr", "surface", "superficie"};

//! Removes "(FCFA)"-like mentions and the white space before them.
Texte sansMentionDevise(Texte t) {
  for (std::u32string_view code : mentionsDevise) {
    const Texte motif = U"(" + Texte(code) + U")";
    // The folded copy is rebuilt on each pass because the previous erase shifted positions. Any
    // case matches, so "Montant  (fcfa)" becomes "Montant".
    for (std::size_t p; (p = cleComparaison(t).find(cleComparaison(motif))) != Texte::npos;) {
      std::size_t debut = p;
      while (debut > 0 && estEspace(t[debut - 1])) --debut;
      t.erase(debut, p + motif.size() - debut);
    }
  }
  return t;
}

//! Removes every bracketed part together with the white space before it.
Texte sansParentheses(Texte t) {
  // Only the first '(' is examined each time. If no ')' follows it, the loop stops and that
  // bracket is kept: "Prix (HT) (x" becomes "Prix (x".
  for (std::size_t ouvrante; (ouvrante = t.find(U'(')) != Texte::npos;) {
    const std::size_t fermante = t.find(U')', ouvrante);
    if (fermante == Texte::npos) break;
    std::size_t debut = ouvrante;
    while (debut > 0 && estEspace(t[debut - 1])) --debut;
    t.erase(debut, fermante + 1 - debut);
  }
  return t;
}

//! Replaces, in any case, `motif` (and one of the optional continuations) by `par`.
Texte remplacer(Texte t, std::u32string_view motif, std::initializer_list<std::u32string_view> suites,
                std::u32string_view par) {
  // depart moves past the inserted text, so a replacement that contains the pattern is not
  // replaced again. At most one continuation is absorbed, the first in list order that matches:
  // "Référence du client" becomes "Réf. client".
  for (std::size_t depart = 0;;) {
    const Texte cle = cleComparaison(t);
    const std::size_t p = cle.find(cleComparaison(motif), depart);
    if (p == Texte::npos) return t;
    std::size_t longueur = motif.size();
    for (std::u32string_view suite : suites) {
      if (cle.compare(p + longueur, suite.size(), cleComparaison(suite)) == 0) {
        longueur += suite.size();
        break;
      }
    }
    t.replace(p, longueur, par);
    depart = p + par.size();
  }
}

// Turns each run of white space into a single plain space. Leading and trailing spaces remain as
// one space each.
Texte espacesSimples(const Texte& t) {
  Texte r;
  for (char32_t c : t) {
    if (estEspace(c) && !r.empty() && estEspace(r.back())) continue;
    r.push_back(estEspace(c) ? U' ' : c);
  }
  return r;
}

// Splits on plain spaces only, so it expects text already passed through espacesSimples. It never
// yields an empty word.
std::vector<Texte> mots(const Texte& t) {
  std::vector<Texte> liste;
  Texte courant;
  for (char32_t c : t) {
    if (c == U' ') {
      if (!courant.empty()) liste.push_back(courant);
      courant.clear();
    } else {
      courant.push_back(c);
    }
  }
  if (!courant.empty()) liste.push_back(courant);
  return liste;
}

std::string minusculesUtf8(std::string_view texte) { return versUtf8(enMinuscules(u(texte))); }

std::string premiereMajuscule(std::string_view texte) {
  Texte t = u(texte);
  if (!t.empty()) t[0] = majuscule(t[0]);
  return versUtf8(t);
}

bool estTelephone(std::string_view cle) {
  const std::string minuscules = minusculesAscii(cle);
  // Matches any key containing one of these fragments, in any ASCII case.
  return contientUnDe(minuscules, {"telephone", "tel", "whatsapp"});
}

//! The bracketed part of a label, when it is neither a currency code nor "auto".
std::string partieEntreParentheses(std::string_view libelle) {
  // Only the first bracketed pair is considered. "Poids (kg)" gives "Kg", while "Montant (FCFA)",
  // "(auto)" or "()" give an empty result, so the default help by type is used.
  const Texte t = u(libelle);
  const std::size_t ouvrante = t.find(U'(');
  const std::size_t fermante = ouvrante == Texte::npos ? Texte::npos : t.find(U')', ouvrante);
  if (fermante == Texte::npos) return {};
  const Texte dedans = rognerU(t.substr(ouvrante + 1, fermante - ouvrante - 1));
  if (dedans.empty()) return {};
  const Texte cle = cleComparaison(dedans);
  for (std::u32string_view code : codesDevise) {
    if (cle == cleComparaison(code)) return {};
  }
  if (cle == U"auto") return {};
  return premiereMajuscule(versUtf8(dedans));
}

}  // namespace

std::string libelleCourt(std::string_view libelleComplet) {
  Texte t = sansMentionDevise(rognerU(u(libelleComplet)));
  // Whole-label abbreviation.
  const Texte cle = cleComparaison(rognerU(t));
  // This check runs after currency mentions are removed but before other brackets are, so "Mode de
  // règlement (FCFA)" matches and "Mode de règlement (espèces)" does not.
  if (cle == U"mode de reglement" || cle == U"mode de reglement utilise") return "Règlement";

  t = sansParentheses(t);
  t = remplacer(t, U"Nombre de ", {}, U"Nb ");
  t = remplacer(t, U"Référence ", {U"du ", U"de la ", U"d'", U"d’"}, U"Réf. ");
  t = espacesSimples(t);
  // A label longer than 24 code points is cut at its first comma, semicolon or colon, and
  // everything after it is dropped.
  if (t.size() > 24) {
    const std::size_t separateur = t.find_first_of(U",;:");
    if (separateur != Texte::npos) t.erase(separateur);
  }
  t = rognerU(t);
  if (!t.empty()) t[0] = majuscule(t[0]);
  // Above 22 code points, words are kept while the text stays within 22. The first words are
  // always taken until at least 6 points are kept. The cut applies only if at least 5 points
  // remain. "Montant total des versements reçus" keeps "Montant total des", and the linking word
  // is then dropped, giving "Montant total".
  if (t.size() > 22) {
    Texte garde;
    for (const Texte& mot : mots(t)) {
      const Texte candidat = garde.empty() ? mot : garde + U" " + mot;
      if (candidat.size() > 22 && garde.size() >= 6) break;
      garde = candidat;
    }
    if (garde.size() >= 5) {
      // A cut label never ends on a word that announces the rest ("Reste à payer au") nor on a sign
      // that joins two names ("Code produit /").
      static constexpr std::array<std::u32string_view, 26> liaisons = {
          U"de", U"du", U"des", U"la",   U"le",  U"les", U"d'",   U"l'",   U"d’", U"l’", U"et", U"ou", U"en",
          U"à",  U"au", U"aux", U"pour", U"par", U"sur", U"sans", U"avec", U"/",  U"&",  U"-",  U"–",  U"+"};
      std::vector<Texte> restants = mots(garde);
      // At least one word is always kept. Words are compared in lower case but not accent-folded,
      // so only the exact forms in the list are dropped.
      while (restants.size() > 1 &&
             std::find(liaisons.begin(), liaisons.end(), enMinuscules(restants.back())) != liaisons.end()) {
        restants.pop_back();
      }
      garde.clear();
      for (const Texte& mot : restants) garde += (garde.empty() ? U"" : U" ") + mot;
      t = garde;
    }
  }
  return versUtf8(t);
}

// A montant field always carries the currency and types other than calcule never do. For a
// calculated field, the average and percentage fragments are checked first, so "montant_moyenne"
// gets none. Otherwise a regional code anywhere in the label, brackets included, or a money
// fragment in the key adds it.
bool libelleAvecDevise(const Champ& champ) {
  if (champ.type == TypeChamp::montant) return true;
  if (champ.type != TypeChamp::calcule) return false;
  const std::string cle = minusculesAscii(champ.cle);
  if (contientUnDe(cle, clesSansDevise)) return false;
  const Texte libelle = cleComparaison(u(champ.libelle));
  for (std::u32string_view code : codesDevise) {
    if (contientU(libelle, cleComparaison(code))) return true;
  }
  return contientUnDe(cle, clesAvecDevise);
}

// Each character counts as a rough share of a letter's width by class, and the total is rounded to
// two decimals. "Prix *" gives 0.68 + 0.42 + 0.32 + 0.56 + 0.32 + 0.56 = 2.86.
double estimerLargeurLibelle(std::string_view libelle) {
  double largeur = 0;
  for (char32_t c : u(libelle)) {
    if (c == U'M' || c == U'W' || c == U'@' || c == U'#' || c == U'%') {
      largeur += 0.92;
    } else if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x152) {
      largeur += 0.68;
    } else if (c == U'm' || c == U'w') {
      largeur += 0.78;
    } else if (std::u32string_view(U"ilI1!.,;:'’|()[]{} ").find(c) != std::u32string_view::npos) {
      largeur += 0.32;
    } else if (std::u32string_view(U"frtj-/").find(c) != std::u32string_view::npos) {
      largeur += 0.42;
    } else {
      largeur += 0.56;
    }
  }
  return std::round(largeur * 100) / 100;
}

PresentationChamp presentationChamp(const Champ& champ, std::string_view devise, std::string_view indicatif) {
  PresentationChamp p;
  p.libelleComplet = champ.libelle;
  const std::string court = libelleCourt(champ.libelle);
  // The currency goes on the short label and the asterisk after it, giving "Montant (FCFA) *". The
  // width below is measured on this displayed form.
  p.libelleCourt = libelleAvecDevise(champ) ? court + " (" + std::string(devise) + ")" : court;
  p.libelleAffiche = champ.obligatoire ? p.libelleCourt + " *" : p.libelleCourt;

  // Text in the label's own brackets takes precedence over the help by type. The default help
  // lowercases the short label, so "Nom" gives "Renseigner : nom".
  const std::string entreParentheses = partieEntreParentheses(champ.libelle);
  if (!entreParentheses.empty()) {
    p.aide = entreParentheses;
  } else {
    switch (champ.type) {
      case TypeChamp::montant: p.aide = "Chiffres uniquement (espaces auto)"; break;
      case TypeChamp::calcule: p.aide = "Calcul automatique en temps réel"; break;
      case TypeChamp::select:
      case TypeChamp::statut: p.aide = "Choisir une option"; break;
      case TypeChamp::textarea: p.aide = "Notes facultatives"; break;
      default: p.aide = "Renseigner : " + minusculesUtf8(p.libelleCourt); break;
    }
  }
  // Type is checked before the key, so an entier field with a telephone key still gets "Ex. 1".
  if (champ.type == TypeChamp::montant) {
    p.exemple = "Ex. 25 000";
  } else if (champ.type == TypeChamp::entier) {
    p.exemple = "Ex. 1";
  } else if (estTelephone(champ.cle)) {
    p.exemple = "Ex. " + std::string(indicatif) + " 06 123 45 67";
  } else if (champ.type == TypeChamp::textarea) {
    p.exemple = "Précisions ou notes (facultatif)";
  } else {
    p.exemple = "Saisir " + minusculesUtf8(p.libelleCourt);
  }
  // The tooltip joins the full label, not the short one, with the help text.
  p.infobulle = std::string(champ.libelle) + " — " + p.aide;
  p.largeurLibelle = estimerLargeurLibelle(p.libelleAffiche);

  bool sorteDemiLargeur = false;
  switch (champ.type) {
    case TypeChamp::date:
    case TypeChamp::montant:
    case TypeChamp::entier:
    case TypeChamp::calcule:
    case TypeChamp::statut: sorteDemiLargeur = true; break;
    case TypeChamp::select:
      // A select qualifies only if every option is at most 20 code points long. A select with no
      // options qualifies, since all_of holds on an empty list.
      sorteDemiLargeur =
          std::all_of(champ.options.begin(), champ.options.end(), [](std::string_view o) { return u(o).size() <= 20; });
      break;
    case TypeChamp::texte: sorteDemiLargeur = champ.court; break;
    default: break;
  }
  // Both conditions are needed: a suitable type and a displayed label estimated at no more than
  // 8.6.
  p.demiLargeur = sorteDemiLargeur && p.largeurLibelle <= 8.6;
  return p;
}

std::string_view nomProfil(Profil profil) {
  switch (profil) {
    case Profil::pleine: return "pleine";
    case Profil::compacte: return "compacte";
    case Profil::moderee: return "moderee";
    case Profil::genereuse: return "genereuse";
    case Profil::etendue: return "etendue";
  }
  // Reached only for a value outside the named enumerators.
  return "moderee";
}

namespace {

// The rules are tried in order and the first match wins. The key is lowercased ASCII and the label
// is folded. A textarea gets pleine with weight 100. "quantite" or "nb_places" get compacte with
// 10. An entier key without money, year or measure fragments gets compacte. Names such as
// "designation" get etendue with 40.
std::pair<Profil, int> profilEtPoids(const Champ& champ) {
  const std::string cle = minusculesAscii(champ.cle);
  const std::string libelle = versUtf8(cleComparaison(u(champ.libelle)));
  const auto commencePar = [&](std::string_view prefixe) { return cle.rfind(prefixe, 0) == 0; };
  if (champ.type == TypeChamp::textarea || champ.type == TypeChamp::lignes ||
      contientUnDe(cle, {"observation", "commentaire", "remarque", "consignes", "protocole"})) {
    return {Profil::pleine, 100};
  }
  for (std::string_view exacte : {"quantite", "quantite_stock", "qte", "seuil", "seuil_alerte", "seuil_mini"}) {
    if (cle == exacte) return {Profil::compacte, 10};
  }
  if (commencePar("nb_") || commencePar("nombre_")) return {Profil::compacte, 10};
  if (champ.type == TypeChamp::entier && !contientUnDe(cle, clesEntierNonCompte)) {
    return {Profil::compacte, 10};
  }
  if (champ.type == TypeChamp::date || champ.type == TypeChamp::montant || champ.type == TypeChamp::calcule ||
      champ.type == TypeChamp::statut) {
    return {Profil::moderee, 20};
  }
  if (champ.type == TypeChamp::reference) return {Profil::moderee, 20};
  for (std::string_view debut : {"code", "ref", "reference", "numero", "num", "matricule"}) {
    // The key must equal the prefix or start with it followed by an underscore, so "code_produit"
    // matches and "codex" does not.
    if (cle == debut || commencePar(std::string(debut) + "_")) return {Profil::moderee, 20};
  }
  if (champ.type == TypeChamp::select) {
    std::size_t plusLongue = 0;
    for (std::string_view o : champ.options) plusLongue = std::max(plusLongue, u(o).size());
    if (plusLongue > 24 || contientUnDe(cle, {"emplacement", "fournisseur", "categorie", "poste", "service"})) {
      return {Profil::genereuse, 30};
    }
    return {Profil::moderee, 20};
  }
  if (contientUnDe(cle,
                   {"nom_complet", "client_nom", "designation", "libelle", "responsable", "article", "intitule"}) ||
      contient(libelle, "nom complet")) {
    return {Profil::etendue, 40};
  }
  if (contientUnDe(cle, {"emplacement", "fournisseur", "grossiste", "etablissement", "adresse", "lieu"}) ||
      contient(libelle, "adresse")) {
    return {Profil::genereuse, 30};
  }
  if (contientUnDe(cle, {"telephone", "tel", "whatsapp", "ville", "commune", "quartier"}) ||
      contientUnDe(libelle, {"ville", "commune", "localite", "telephone"})) {
    return {Profil::moderee, 20};
  }
  if (champ.court) return {Profil::moderee, 20};
  return {Profil::genereuse, 30};
}

int somme(const std::vector<PlaceChamp*>& ligne) {
  int total = 0;
  for (const PlaceChamp* p : ligne) total += p->poids;
  return total;
}

//! Percentages of one row: weights summing to 100 as they are; otherwise shares rounded down,
//! at least 10, missing points by largest fraction, excess points taken back from the largest.
void repartir(std::vector<PlaceChamp*>& ligne) {
  // A field alone on its row takes 100 whatever its weight.
  if (ligne.size() == 1) {
    ligne[0]->pourcentage = 100;
    return;
  }
  const int total = somme(ligne);
  if (total == 100) {
    for (PlaceChamp* p : ligne) p->pourcentage = p->poids;
    return;
  }
  std::vector<double> fractions(ligne.size());
  int attribue = 0;
  for (std::size_t i = 0; i < ligne.size(); ++i) {
    // Weights 40, 30, 20, 20 (total 110) give shares 36.36, 27.27, 18.18, 18.18, floored to 36,
    // 27, 18, 18. The 99 points leave 1, which goes to the largest fraction, giving 37, 27, 18,
    // 18.
    const double part = 100.0 * ligne[i]->poids / total;
    ligne[i]->pourcentage = std::max(10, static_cast<int>(std::floor(part)));
    fractions[i] = part - std::floor(part);
    attribue += ligne[i]->pourcentage;
  }
  std::vector<std::size_t> ordre(ligne.size());
  for (std::size_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
  if (attribue < 100) {
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
      if (fractions[a] != fractions[b]) return fractions[a] > fractions[b];
      return ligne[a]->poids > ligne[b]->poids;
    });
    // The index wraps with k % size, so more missing points than fields are still handed out.
    for (int manque = 100 - attribue, k = 0; manque > 0; --manque, ++k) ++ligne[ordre[k % ordre.size()]]->pourcentage;
  } else if (attribue > 100) {
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](std::size_t a, std::size_t b) { return ligne[a]->pourcentage > ligne[b]->pourcentage; });
    int exces = attribue - 100;
    // An excess comes only from shares raised to the minimum of 10. Points are taken one at a time
    // from the largest shares first, never below 10, for at most four passes.
    for (int tour = 0; tour < 4 && exces > 0; ++tour) {
      for (std::size_t i : ordre) {
        if (exces == 0) break;
        if (ligne[i]->pourcentage <= 10) continue;
        --ligne[i]->pourcentage;
        --exces;
      }
    }
  }
}

}  // namespace

std::vector<PlaceChamp> agencementFormulaire(const std::vector<const Champ*>& champs) {
  std::vector<PlaceChamp> places;
  // The reserve makes this vector's size final before pointers to its elements go into the rows,
  // so those pointers stay valid through the merging below.
  places.reserve(champs.size());
  for (const Champ* champ : champs) {
    const auto [profil, poids] = profilEtPoids(*champ);
    places.push_back({champ->cle, profil, poids, 0, 0});
  }
  // Rows in field order.
  std::vector<std::vector<PlaceChamp*>> lignes;
  std::vector<PlaceChamp*> courante;
  const auto fermer = [&] {
    if (!courante.empty()) lignes.push_back(courante);
    courante.clear();
  };
  for (PlaceChamp& place : places) {
    // A full-width field always sits alone on its row and closes the row being built.
    if (place.profil == Profil::pleine) {
      fermer();
      lignes.push_back({&place});
      continue;
    }
    // A row closes before a field that would push its weight past 100 or would be its fifth.
    if (somme(courante) + place.poids > 100 || courante.size() >= 4) fermer();
    courante.push_back(&place);
  }
  fermer();
  // A lone small field joins the row before it, or takes that row's last field as a partner.
  for (std::size_t i = 1; i < lignes.size(); ++i) {
    std::vector<PlaceChamp*>& precedente = lignes[i - 1];
    std::vector<PlaceChamp*>& ligne = lignes[i];
    // Only rows holding a single field of weight 30 or less move, and never onto a full-width row.
    // Merging allows up to 115 because repartir rescales the shares. Rows [40, 30, 20] and [20]
    // merge into one row. Rows [40, 30, 20] and [30] would reach 120, so the 20 moves down
    // instead, giving [40, 30] and [20, 30].
    if (ligne.size() != 1 || ligne[0]->poids > 30 || precedente.front()->profil == Profil::pleine) continue;
    if (precedente.size() < 4 && somme(precedente) + ligne[0]->poids <= 115) {
      precedente.push_back(ligne[0]);
      // After the decrement, the loop's increment lands on the same index, so the row that
      // followed is compared with the grown row.
      lignes.erase(lignes.begin() + static_cast<std::ptrdiff_t>(i));
      --i;  // the next row is examined against the grown row
    } else if (precedente.size() >= 2) {
      ligne.insert(ligne.begin(), precedente.back());
      precedente.pop_back();
    }
  }
  // Row indexes are assigned only after merging, so they count the final rows.
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    for (PlaceChamp* p : lignes[i]) p->ligne = static_cast<int>(i);
    repartir(lignes[i]);
  }
  return places;
}

// Pairs consecutive half-width candidates. A full-width field between two candidates breaks the
// pairing, and an unpaired candidate stays full width: flags T, T, T, F, T give demi, demi,
// pleine, pleine, pleine.
std::vector<bool> agencementTelephone(const std::vector<const Champ*>& champs, std::string_view devise) {
  std::vector<bool> demi(champs.size(), false);
  std::optional<std::size_t> enAttente;
  for (std::size_t i = 0; i < champs.size(); ++i) {
    if (presentationChamp(*champs[i], devise).demiLargeur) {
      if (enAttente) {
        demi[*enAttente] = true;
        demi[i] = true;
        enAttente.reset();
      } else {
        enAttente = i;
      }
    } else {
      enAttente.reset();  // a waiting field stays full width
    }
  }
  return demi;
}

bool estChampTelephone(const Champ& champ) { return estTelephone(champ.cle); }

}  // namespace tavrin

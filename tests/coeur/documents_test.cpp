// A4 documents from the definitions: record sheet, statement, blank form, and the PDF description
// and print page drawn from them.

#include "catalogue/definition.hpp"
#include "documents/document.hpp"
#include "documents/recapitulatif.hpp"
#include "shell/identite.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace tavrin {
namespace {

using T = TypeChamp;

//! A module of `n` plain text fields (c1…cn), with an amount as field 2 when asked.
Module moduleDe(int n, bool montant = false) {
  Module m{};
  m.id = "essai";
  m.nom = "Essai";
  m.objetCentral = "Fiche essai";
  for (int i = 1; i <= n; ++i) {
    // The definitions hold string views, so the texts must outlive them. Pushing to the end of a
    // deque never relocates the strings already there, so views from earlier calls stay valid. The
    // deque is shared by every call and only grows.
    static std::deque<std::string> noms;  // the definitions hold views: the texts live here, never moved
    noms.push_back("c" + std::to_string(i));
    noms.push_back("Champ " + std::to_string(i));
    Champ champ{};
    // The last two entries are the key and the label just pushed, so for i = 3 the field is keyed
    // "c3" and labelled "Champ 3".
    champ.cle = noms[noms.size() - 2];
    champ.libelle = noms.back();
    // Only field 2 becomes an amount, and only when `montant` is set; every other field is plain
    // text.
    champ.type = montant && i == 2 ? T::montant : T::texte;
    m.champs.push_back(champ);
  }
  // The list columns are the first keys, up to seven: n = 12 gives c1…c7, while n = 3 gives c1…c3.
  for (int i = 0; i < std::min(n, 7); ++i) m.colonnes.push_back(m.champs[static_cast<std::size_t>(i)].cle);
  return m;
}

// Expects a string value; it copies the JSON string into a std::string so it can be compared with
// literals.
std::string texte(const json::value& v) { return std::string(v.as_string()); }

// The tests change `structure` after set-up and expect the documents to show it. The context is
// built from `structure`, so `structure` must be declared, and thus initialised, before
// `contexte`.
struct Fixture : ::testing::Test {
  json::object structure = structureParDefaut();
  ContexteDocument contexte{structure, "13/12/2026"};
  // Normal density with no per-column or per-cell overrides, so every document gets the default
  // layout.
  json::object disposition = {{"densiteGlobale", "normal"}, {"colonnes", json::object()}, {"cellules", json::object()}};
};

TEST_F(Fixture, FicheEnPaysageSurDeuxPaires) {
  const Module m = moduleDe(7, true);
  // The record covers a blank text, a word in the amount field, a numeric zero and a padded text;
  // c4, c5 and c6 are absent.
  const json::object fiche{{"id", "abcdefghijkl"}, {"c1", ""}, {"c2", "beaucoup"}, {"c3", 0}, {"c7", " fin "}};
  const json::object doc = decrireDocument(m, {&fiche}, "Fiche essai", "landscape", "fiche", contexte, disposition);
  const json::array& lignes = doc.at("lignes").as_array();
  // In landscape the seven fields are laid out in label/value pairs, two pairs per row, giving
  // four rows. Fields 1–4 fill the left pair and 5–7 the right pair, going down each side.
  ASSERT_EQ(lignes.size(), 4U);
  EXPECT_EQ(lignes[0], (json::array{"Champ 1", "—", "Champ 5", "—"}));       // blank prints a dash on a sheet
  EXPECT_EQ(lignes[1], (json::array{"Champ 2", "0 FCFA", "Champ 6", "—"}));  // text in an amount prints 0
  // A numeric zero prints "0" rather than a dash, and the padded " fin " is trimmed.
  EXPECT_EQ(lignes[2], (json::array{"Champ 3", "0", "Champ 7", "fin"}));
  // With an odd field count, the last row's right-hand pair is left as two empty cells.
  EXPECT_EQ(lignes[3], (json::array{"Champ 4", "—", "", ""}));
  EXPECT_EQ(doc.at("reference"), "abcdefgh");  // no first-column value: the id's first 8 characters
  // The four column widths add up to 100: 19 + 31 + 19 + 31.
  EXPECT_EQ(doc.at("largeursColonnes"), (json::array{19, 31, 19, 31}));

  // In portrait the same record gets one field per row, so there are seven rows under two fixed
  // headers.
  const json::object portrait = decrireDocument(m, {&fiche}, "Fiche essai", "portrait", "fiche", contexte, disposition);
  EXPECT_EQ(portrait.at("lignes").as_array().size(), 7U);
  EXPECT_EQ(portrait.at("entetes"), (json::array{"Rubrique", "Information enregistrée"}));
}

TEST_F(Fixture, EtatColonnesTotauxEtReference) {
  // Twelve fields, so the list columns (c1…c7) do not cover every field, and field 2 is an amount.
  const Module m = moduleDe(12, true);
  const json::object a{{"id", "a"}, {"c1", "A-1"}, {"c2", 1500}, {"c3", ""}};
  // The second record's amount is not a number.
  const json::object b{{"id", "b"}, {"c1", "B-2"}, {"c2", "pas un nombre"}};
  const json::object paysage = decrireDocument(m, {&a, &b}, "État", "landscape", "liste", contexte, disposition);
  EXPECT_EQ(paysage.at("entetes").as_array().size(), 9U);  // 7 list columns, then fields up to 9
  EXPECT_EQ(paysage.at("lignes").at(0).at(2), "");         // no dash in tables
  // The totals row opens with the number of records.
  EXPECT_EQ(paysage.at("ligneTotaux").at(0), "TOTAL (2)");
  // 1500 from the first record plus nothing from the second's text, formatted with a space as the
  // thousands separator.
  EXPECT_EQ(paysage.at("ligneTotaux").at(1), "1 500 FCFA");
  // With several records no single reference applies, so the key is left out.
  EXPECT_FALSE(paysage.contains("reference"));

  const json::object portrait = decrireDocument(m, {&a}, "État", "portrait", "liste", contexte, disposition);
  // The same twelve-field module gets six columns in portrait.
  EXPECT_EQ(portrait.at("entetes").as_array().size(), 6U);
  EXPECT_FALSE(portrait.contains("ligneTotaux"));  // one record: no totals, its reference
  // For one record, the reference is the value in its first column.
  EXPECT_EQ(portrait.at("reference"), "A-1");

  // Cell sizes: 8.2 pt for a 6-column portrait table, 8 pt for 9 columns in landscape.
  EXPECT_EQ(construireDescriptionPdf(portrait).at("contenu").at(4).at("taillePolice"), 8.2);
  // Index 4 of the PDF content is the node whose font size changes with the table's column count.
  EXPECT_EQ(construireDescriptionPdf(paysage).at("contenu").at(4).at("taillePolice"), 8.0);

  // Two records but no amount field, so no totals row is produced either.
  const Module sansMontant = moduleDe(3);
  EXPECT_FALSE(decrireDocument(sansMontant, {&a, &b}, "État", "landscape", "liste", contexte, disposition)
                   .contains("ligneTotaux"));
}

TEST_F(Fixture, FicheViergeEnPaysage) {
  // A blank entry form for twelve text fields in landscape.
  const FicheVierge vierge = decrireFicheVierge(moduleDe(12), "landscape", contexte);
  const json::array& entetes = vierge.document.at("entetes").as_array();
  ASSERT_EQ(entetes.size(), 11U);  // Repère, 8 fields, Reporté, Réf. app
  // Index 0 is the "Repère" column, so indexes 1 to 8 are fields 1 to 8; fields 9 to 12 are left
  // off.
  EXPECT_EQ(entetes[8], "Champ 8");
  // The blank form has ten numbered rows.
  EXPECT_EQ(vierge.document.at("lignes").as_array().size(), 10U);
  // Each row has eleven cells: its number, empty cells to write in, a "[ ]" box under "Reporté"
  // and an empty "Réf. app" cell.
  EXPECT_EQ(vierge.document.at("lignes").at(9), (json::array{"10", "", "", "", "", "", "", "", "", "[ ]", ""}));
  // The file name is built from the module id and the orientation.
  EXPECT_EQ(vierge.nomFichier, "fiche-vierge-essai-landscape.pdf");
  EXPECT_EQ(vierge.document.at("titre"), "Fiche de saisie vierge — Essai");
}

//! The texts of the signature stack, in order.
std::vector<std::string> pileSignature(const json::object& description) {
  // Reads the second column of the last content node. A text node gives its text, and any other
  // node is reduced to "images:" followed by its image count.
  std::vector<std::string> textes;
  const json::array& contenu = description.at("contenu").as_array();
  for (const json::value& noeud : contenu.back().at("colonnes").at(1).at("contenu").as_array()) {
    textes.push_back(noeud.at("type") == "texte" ? texte(noeud.at("texte"))
                                                 : "images:" + std::to_string(noeud.at("images").as_array().size()));
  }
  return textes;
}

TEST_F(Fixture, SignatureEtIdentite) {
  const Module m = moduleDe(3);
  const json::object fiche{{"id", "x"}, {"c1", "R-1"}};
  // An empty city prints a blank line to fill by hand in the "Fait à" text.
  structure["villeSignature"] = "";
  // The logo is asked for but has no data, so no logo node is produced (checked below).
  structure["afficherLogo"] = true;
  structure["logoDataUrl"] = "";
  structure["apposerCachet"] = true;
  // A non-empty stamp image puts one image node in the signature stack, followed by "Signature
  // importée".
  structure["cachetDataUrl"] = "data:image/png;base64,AAAA";
  // The signatory's name closes the stack.
  structure["signataireNom"] = "Awa Diallo";
  const json::object doc = decrireDocument(m, {&fiche}, "Fiche essai", "portrait", "fiche", contexte, disposition);
  const json::object description = construireDescriptionPdf(doc);
  EXPECT_EQ(pileSignature(description), (std::vector<std::string>{"Fait à ________, le 13/12/2026", "Le Responsable",
                                                                  "images:1", "Signature importée", "Awa Diallo"}));
  EXPECT_TRUE(description.at("contenu").at(1).at("colonnes").at(1).at("contenu").as_array().empty());  // no logo
  EXPECT_EQ(description.at("contenu").at(0).at("rectangles").at(0).at("largeur"), 399.0);
  // The PDF footer keeps {n} and {total} as literal placeholders and names the orientation.
  EXPECT_EQ(description.at("pied").at("droite"), "A4 Portrait · Page {n} sur {total}");

  // Without a stamp, the third entry becomes the text "Signature et cachet" instead of an image
  // node.
  structure["apposerCachet"] = false;
  const json::object sansImage =
      construireDescriptionPdf(decrireDocument(m, {&fiche}, "Fiche", "portrait", "fiche", contexte, disposition));
  EXPECT_EQ(pileSignature(sansImage)[2], "Signature et cachet");
}

TEST_F(Fixture, PageImpressionEchappee) {
  const Module m = moduleDe(2);
  // The first column's value holds a tag and the characters < > " & that HTML must escape.
  const json::object fiche{{"id", "x"}, {"c1", "<script>\"&"}};
  structure["nomOrganisme"] = "Pressing <Étoile>";
  const std::string html =
      construirePageImpression(decrireDocument(m, {&fiche}, "Fiche", "landscape", "fiche", contexte, disposition));
  // The raw tag must not survive anywhere in the page.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Each of the four characters is escaped exactly once, in order.
  EXPECT_NE(html.find("&lt;script&gt;&quot;&amp;"), std::string::npos);
  // Texts taken from the organisation settings are escaped too, not only the record values.
  EXPECT_NE(html.find("Pressing &lt;Étoile&gt;"), std::string::npos);
  // The page's CSS sets the paper size and orientation along with a 10 mm margin.
  EXPECT_NE(html.find("size:A4 landscape;margin:10mm"), std::string::npos);
  // The print page writes real page numbers, unlike the PDF footer's placeholders.
  EXPECT_NE(html.find("A4 Paysage · Page 1 / 1"), std::string::npos);
}

TEST(Orientations, LectureEtMemoire) {
  const json::value stocke = json::parse(R"({"fiche":"landscape","liste":"diagonal","derniere":"landscape"})");
  // Reads from a pointer to the stored value; unknown words fall back to the default per key.
  const json::object lues = lireOrientations(&stocke);
  EXPECT_EQ(lues.at("fiche"), "landscape");
  EXPECT_EQ(lues.at("liste"), "landscape");  // unknown word: the default
  // "vierge" is missing from the stored value, so it takes the default.
  EXPECT_EQ(lues.at("vierge"), "landscape");
  const json::value pasUnObjet = json::parse("[1]");
  // A stored value that is not an object gives the full set of defaults.
  EXPECT_EQ(lireOrientations(&pasUnObjet), orientationsParDefaut());
  // Returns the updated set: the given key and "derniere" both take the new orientation.
  const json::object apres = memoriserOrientation(&stocke, "vierge", "portrait");
  EXPECT_EQ(apres.at("vierge"), "portrait");
  EXPECT_EQ(apres.at("derniere"), "portrait");
  EXPECT_EQ(orientationRecommandee("contrat"), "portrait");
}

//! The recap's number is the first phone field that holds digits; a word typed there is only shown.
TEST(RecapitulatifWhatsApp, NumeroPrisDuPremierTelephoneAvecChiffres) {
  Module m{};
  m.id = "essai";
  m.objetCentral = "Ticket";
  m.champs = {Champ{"telephone_client", "Téléphone", T::texte}, Champ{"contact", "WhatsApp du client", T::texte},
              Champ{"prix", "Prix", T::montant}};
  // The currency is blank, yet the amount is still printed in FCFA (see the expected text).
  const json::object structure{{"nomOrganisme", "Pressing"}, {"devise", " "}};
  // "néant" holds no digits, so no number is taken, but the value is still printed in the text.
  const Recapitulatif sans = recapitulatifWhatsApp(m, {{"telephone_client", "néant"}, {"prix", 1500}}, structure);
  EXPECT_EQ(sans.numero, "");
  // The title is wrapped in asterisks, then one "- label : value" line per filled field. The
  // absent "contact" field is skipped, and the amount is formatted with its currency.
  EXPECT_EQ(sans.texte, "*Pressing — Ticket*\n- Téléphone : néant\n- Prix : 1 500 FCFA");
  const Recapitulatif avec =
      recapitulatifWhatsApp(m, {{"telephone_client", "—"}, {"contact", " +242 06 614 27 53 "}}, structure);
  EXPECT_EQ(avec.numero, "+242 06 614 27 53");
}

TEST(NomFichierExport, EnFrancaisDateEtNumeroDeLaFiche) {
  const json::object ticket{{"numero_ticket", "DEP-26-A0042"}};
  const json::object sansNumero{{"client_nom", "Awa"}};
  // An odd reference containing a slash, a space, an accented letter and a colon.
  const json::object numeroBizarre{{"reference_article", "PRD/26 é:1"}};
  const struct {
    const char* module;
    const json::object* fiche;
    const char* extension;
    const char* attendu;
  } cas[] = {
      {"module1", &ticket, "pdf", "ticket-DEP-26-A0042-14-12-2026.pdf"},
      {"module1", &sansNumero, "pdf", "depots-tickets-14-12-2026.pdf"},
      {"module1", nullptr, "csv", "depots-tickets-14-12-2026.csv"},
      {"module4", &numeroBizarre, "pdf", "produit-PRD-26-1-14-12-2026.pdf"},
      {"module5", nullptr, "pdf", "caisse-14-12-2026.pdf"},
  };
  for (const auto& c : cas) {
    // In the expected names the slashes of the date become dashes. When the record has no number,
    // or there is no record, the module's own file stem is used. The odd reference shows each run
    // of unusable characters replaced by a single dash.
    EXPECT_EQ(nomFichierExport(*moduleParId(c.module), c.fiche, "14/12/2026", c.extension), c.attendu) << c.attendu;
  }
}

}  // namespace
}  // namespace tavrin

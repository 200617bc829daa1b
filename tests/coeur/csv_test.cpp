// CSV files of a module: the bytes a spreadsheet receives, the reading of what it gives back, and
// the round trip of every sample record.

#include "documents/csv.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "commun/nombres.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace tavrin {
namespace {

using T = TypeChamp;

//! A small module: a reference code, a text, an amount, a whole number and a total computed from them.
const Module& moduleEssai() {
  static const Module m = [] {
    Module module{};
    module.id = "essai";
    module.nom = "Essai";
    module.objetCentral = "Ticket";
    module.prefixe = "TK";
    module.champs = {
        Champ{"code", "Code", T::texte, false, true, Generateur::codeReference},
        Champ{"client", "Nom du client", T::texte},
        Champ{"prix", "Prix unitaire", T::montant},
        Champ{"quantite", "Quantité", T::entier},
        Champ{"total",
              "Total",
              T::calcule,
              false,
              false,
              Generateur::aucun,
              {},
              [](const Valeurs& v) {
                return nombreOuZero(v.if_contains("prix")) * nombreOuZero(v.if_contains("quantite"));
              }},
    };
    return module;
  }();
  return m;
}

std::string corps(const std::string& csv) { return csv.substr(3); }

TEST(EcritureCsv, FichierPourUnTableur) {
  const json::object a{
      {"code", "TK-1"}, {"client", "Hôtel \"Le Fleuve\"; Brazza"}, {"prix", 2500}, {"quantite", 3}, {"total", 7500}};
  const json::object b{{"code", "TK-2"}, {"client", "Awa\nDiallo"}, {"prix", 10.5}};
  const std::string csv = ecrireCsv(moduleEssai(), {&a, &b});
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  // Labels form the header, cells are separated by semicolons and rows by CRLF with none after the
  // last; a cell holding ";", a quote or a newline is quoted with inner quotes doubled, and the
  // absent quantity and total stay empty, since the writer does not recompute.
  EXPECT_EQ(corps(csv),
            "Code;Nom du client;Prix unitaire;Quantité;Total\r\n"
            "TK-1;\"Hôtel \"\"Le Fleuve\"\"; Brazza\";2500;3;7500\r\n"
            "TK-2;\"Awa\nDiallo\";10.5;;");
}

TEST(EcritureCsv, FormulesNeutraliseesNombresIntacts) {
  struct Cas {
    const char* nom;
    json::value client;
    json::value prix;
    const char* ligne;
  };
  // A text opening, after blanks or invisible characters, with =, +, -, @, tab, CR, a full-width
  // equals or a Unicode minus gets an apostrophe; one already opening with an apostrophe gets a
  // second, so reading strips exactly one; the number -500 and a sign further in are left alone.
  const Cas cas[] = {
      {"egal", json::value("=HYPERLINK(\"x\")"), json::value(1), "\"'=HYPERLINK(\"\"x\"\")\";1"},
      {"plus", json::value("+242 06 614 27 53"), json::value(1), "'+242 06 614 27 53;1"},
      {"moins_texte", json::value("-500"), json::value(-500), "'-500;-500"},
      {"arobase", json::value("@SUM(A1)"), json::value(0), "'@SUM(A1);0"},
      {"tabulation", json::value("\tx"), json::value(0), "'\tx;0"},
      {"retour", json::value("\rx"), json::value(0), "\"'\rx\";0"},
      {"apostrophe_deja_la", json::value("'=1"), json::value(0), "''=1;0"},
      {"texte_ordinaire", json::value("Awa"), json::value(0), "Awa;0"},
      // Blanks and invisible characters before the sign do not hide a formula.
      {"espace_avant", json::value(" =1+1"), json::value(0), "' =1+1;0"},
      {"ligne_avant", json::value("\n=1+1"), json::value(0), "\"'\n=1+1\";0"},
      {"pleine_chasse",
       json::value("\xEF\xBC\x9D"
                   "1+1"),
       json::value(0),
       "'\xEF\xBC\x9D"
       "1+1;0"},
      {"moins_unicode",
       json::value("\xE2\x88\x92"
                   "5"),
       json::value(0),
       "'\xE2\x88\x92"
       "5;0"},
      {"insecable", json::value("\xC2\xA0=1"), json::value(0), "'\xC2\xA0=1;0"},
      {"chasse_nulle", json::value("\xE2\x80\x8B=1"), json::value(0), "'\xE2\x80\x8B=1;0"},
      {"bom", json::value("\xEF\xBB\xBF=1"), json::value(0), "'\xEF\xBB\xBF=1;0"},
      {"apostrophe_espace", json::value("' =1"), json::value(0), "'' =1;0"},
      {"signe_plus_loin", json::value("Awa = 1"), json::value(0), "Awa = 1;0"},
  };
  for (const Cas& c : cas) {
    const json::object fiche{{"client", c.client}, {"prix", c.prix}};
    const std::string csv = ecrireCsv(moduleEssai(), {&fiche});
    // The row after the header is the empty code, client and price, then empty quantity and total.
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), std::string(";") + c.ligne + ";;") << c.nom;
    // And the import gives back exactly what was stored.
    const LectureCsv lue = lireCsv(moduleEssai(), csv, "13/12/2026");
    ASSERT_EQ(lue.fiches.size(), 1u) << c.nom;
    EXPECT_EQ(lue.fiches[0].at("client"), c.client) << c.nom;
  }
}

TEST(EcritureCsv, LibelleGardeCommeUnTexte) {
  Module module = moduleEssai();
  // Labels that start with a sign are guarded in the header too, and reading must still match "'+
  // Frais" to the price column.
  module.champs[2].libelle = "+ Frais";
  module.champs[3].libelle = "-Remise";
  const json::object fiche{{"code", "TK-1"}, {"prix", 15}, {"quantite", 2}};
  const std::string csv = ecrireCsv(module, {&fiche});
  EXPECT_EQ(csv.substr(3, csv.find("\r\n") - 3), "Code;Nom du client;'+ Frais;'-Remise;Total");
  const LectureCsv lue = lireCsv(module, csv, "13/12/2026");
  EXPECT_EQ(lue.fiches.at(0).at("prix"), 15);
  EXPECT_EQ(lue.fiches.at(0).at("quantite"), 2);
}

TEST(LectureCsv, DecoupageDesChamps) {
  struct Cas {
    const char* ligne;
    char separateur;
    std::vector<std::string> champs;
  };
  // Blanks around unquoted cells are trimmed, a quote opens even mid-cell, and an unclosed quote
  // keeps the rest of the line, separators included.
  const Cas cas[] = {
      {"a;b;c", ';', {"a", "b", "c"}},
      {" a ; b ;", ';', {"a", "b", ""}},
      {"\"a;b\";c", ';', {"a;b", "c"}},
      {"\"dit \"\"oui\"\"\";x", ';', {"dit \"oui\"", "x"}},
      {"ab\"c;d\"e;f", ';', {"abc;de", "f"}},  // a quote opens wherever it stands
      {"\"1 250,5\",abc", ',', {"1 250,5", "abc"}},
      {"\"non fermé;x", ';', {"non fermé;x"}},
      {"", ';', {""}},
  };
  for (const Cas& c : cas) EXPECT_EQ(decouperLigneCsv(c.ligne, c.separateur), c.champs) << c.ligne;
}

TEST(LectureCsv, LignesBomFinsDeLigneEtLignesVides) {
  // The byte order mark is dropped, LF and CRLF both end a line, and blank or whitespace-only
  // lines vanish.
  EXPECT_EQ(lignesCsv("\xEF\xBB\xBF"
                      "a\r\nb\n\n  \r\nc"),
            (std::vector<std::string>{"a", "b", "c"}));
  struct Cas {
    const char* nom;
    std::string texte;
    std::vector<std::string> lignes;
  };
  // A quote left before a name, closed by another one 22 lines further down.
  std::string egare = "\"Awa;1";
  std::vector<std::string> lignesEgare{"\"Awa;1"};
  // Twenty-one lines sit between the stray quote and the next one, past the span the case name
  // gives as the limit, so each line is read on its own while the short quoted note after them
  // still joins.
  for (int n = 0; n < 21; ++n) {
    egare += "\nPaul;2";
    lignesEgare.emplace_back("Paul;2");
  }
  egare += "\nLéa\";3\nx;\"note\nsur deux lignes\"";
  lignesEgare.emplace_back("Léa\";3");
  lignesEgare.emplace_back("x;\"note\nsur deux lignes\"");
  // Seventy thousand characters put the quoted field past 64 KiB, so it is not joined and its
  // lines come back separately.
  const std::string longue = "a;\"" + std::string(70'000, 'x') + "\nb;2\nc\";3";
  const Cas cas[] = {
      {"saut de ligne dans un champ entre guillemets", "a;\"x\r\ny\"\r\nb", {"a;\"x\r\ny\"", "b"}},
      {"guillemets doublés dans le champ", "a;\"x\"\"\ny\"\nb", {"a;\"x\"\"\ny\"", "b"}},
      {"guillemet au milieu d'une cellule", "TV 15\" ecran;2\nb;3\nc;4", {"TV 15\" ecran;2", "b;3", "c;4"}},
      {"champ ouvert jusqu'à la fin", "a;\"b\nc;d\ne;f", {"a;\"b", "c;d", "e;f"}},
      {"champ ouvert jusqu'à la fin, champ entre guillemets avant",
       "x;\"1\n2\"\na;\"b\nc",
       {"x;\"1\n2\"", "a;\"b", "c"}},
      // A note of a few lines, as the export writes it, is one field even with a ";" in it.
      {"note de trois lignes", "\"Awa;1\nPaul;2\nLéa\";3", {"\"Awa;1\nPaul;2\nLéa\";3"}},
      {"guillemet égaré, plus de 20 lignes jusqu'au suivant", egare, lignesEgare},
      {"champ entre guillemets de plus de 64 Kio sur plusieurs lignes",
       longue,
       {longue.substr(0, longue.find('\n')), "b;2", "c\";3"}},
  };
  for (const Cas& c : cas) EXPECT_EQ(lignesCsv(c.texte), c.lignes) << c.nom;
}

TEST(LectureCsv, VirgulesNombresEtEntetesParCle) {
  // Header cells match ignoring case and accents, by label or by key, and unknown columns are
  // dropped; the separator here is a comma, "1 250,5" reads as 1250.5, and "abc" in a whole-number
  // field gives 0.
  const LectureCsv lue = lireCsv(moduleEssai(),
                                 "CLIENT,Prix Unitaire,quantite,inconnue\n"
                                 "Awa,\"1 250,5\",abc,z\n"
                                 "Paul,,2\n"
                                 "Léa,-500,\"3\"",
                                 "13/12/2026");
  ASSERT_TRUE(lue.erreur.empty());
  ASSERT_EQ(lue.fiches.size(), 3u);
  EXPECT_EQ(lue.fiches[0].at("client"), "Awa");
  EXPECT_EQ(lue.fiches[0].at("prix").to_number<double>(), 1250.5);
  EXPECT_EQ(lue.fiches[0].at("quantite"), 0);
  EXPECT_FALSE(lue.fiches[1].contains("prix"));  // an optional amount left empty stays empty
  EXPECT_EQ(lue.fiches[1].at("total"), 0);
  EXPECT_EQ(lue.fiches[2].at("prix"), -500);
  // The total is computed on import: -500 × 3 gives -1500.
  EXPECT_EQ(lue.fiches[2].at("total"), -1500);
  EXPECT_FALSE(lue.fiches[0].at("est_exemple").as_bool());
  // A line without its code is numbered by the store that saves it.
  EXPECT_EQ(lue.fiches[0].at("code"), "");
}

//! A guarded text read into a number field gives its number; any other apostrophe leaves 0.
TEST(LectureCsv, NombresGardesParUneApostrophe) {
  // Only an apostrophe before a sign is a guard: "'-1 250" gives -1250, while "'12", "''-5" and a
  // lone apostrophe give 0.
  const std::pair<const char*, double> cas[] = {{"'-500", -500}, {"'+3", 3},  {"'-1 250", -1250},
                                                {"'12", 0},      {"''-5", 0}, {"'", 0}};
  for (const auto& [cellule, attendu] : cas) {
    const LectureCsv lue = lireCsv(moduleEssai(), std::string("Prix unitaire\n") + cellule, "13/12/2026");
    EXPECT_EQ(lue.fiches.at(0).at("prix").to_number<double>(), attendu) << cellule;
  }
}

TEST(LectureCsv, RienAImporter) {
  // Empty text, a byte order mark alone, and a header with only blank lines after it all count as
  // nothing to import.
  for (const char* texte : {"", "\xEF\xBB\xBF", "Code;Nom du client\r\n", "Code;Nom du client\n \n"}) {
    const LectureCsv lue = lireCsv(moduleEssai(), texte, "13/12/2026");
    EXPECT_EQ(lue.erreur, messageCsvVide) << texte;
    EXPECT_TRUE(lue.fiches.empty());
  }
}

TEST(LectureCsv, TropDeLignesRefuseAvantToutEnregistrement) {
  std::string texte = "Nom du client";
  // Exactly maxLignesCsv data lines are accepted; one more refuses the whole file, so no record is
  // produced at all.
  for (std::size_t n = 0; n < maxLignesCsv; ++n) texte += "\nA";
  EXPECT_EQ(lireCsv(moduleEssai(), texte, "13/12/2026").fiches.size(), maxLignesCsv);
  texte += "\nA";
  const LectureCsv lue = lireCsv(moduleEssai(), texte, "13/12/2026");
  EXPECT_EQ(lue.erreur, messageCsvTropLong);
  EXPECT_TRUE(lue.fiches.empty());
}

//! A header of 200 000 cells, most of them empty, is matched at once and leaves its one known column.
TEST(LectureCsv, EnteteTresLarge) {
  std::string texte = "Nom du client";
  // Each of the 100 000 repeats adds two empty cells and an unknown one, 200 000 cells in all
  // beyond the client column.
  for (int k = 0; k < 100'000; ++k) texte += ";;inconnue";
  texte += "\nAwa";
  const LectureCsv lue = lireCsv(moduleEssai(), texte, "13/12/2026");
  ASSERT_EQ(lue.fiches.size(), 1u);
  EXPECT_EQ(lue.fiches[0].at("client"), "Awa");
}

TEST(LectureCsv, CodeDonneParLeFichierGarde) {
  const LectureCsv lue = lireCsv(moduleEssai(), "Code;Nom du client\nTK-9;Awa", "13/12/2026");
  EXPECT_EQ(lue.fiches.at(0).at("code"), "TK-9");
}

//! Every sample record of every module comes back from its own export with the same values.
TEST(AllerRetourCsv, ChaqueExempleDeChaqueModule) {
  for (const Module& module : catalogue()) {
    std::vector<json::object> fiches;
    for (const json::value& exemple : module.exemples) fiches.push_back(calculerChamps(module, exemple.as_object()));
    // The module with a lines field also gets a ticket whose line holds a semicolon and quotes, a
    // fractional quantity and a discount.
    if (module.champ("lignes") != nullptr) {
      // And a ticket with lines, whose lines come back as they were.
      json::object avecLignes = module.exemples.front().as_object();
      avecLignes["lignes"] = json::parse(
          R"([{"article": "Chemise; col \"italien\"", "traitement": "Repassage manuel seul", "quantite": 2.5,)"
          R"( "unite": "kg", "prix_unitaire": 700}])");
      avecLignes["remise"] = 150;
      fiches.push_back(calculerChamps(module, avecLignes));
    }
    std::vector<const json::object*> pointeurs;
    for (const json::object& f : fiches) pointeurs.push_back(&f);
    const LectureCsv lue = lireCsv(module, ecrireCsv(module, pointeurs), "13/12/2026");
    ASSERT_EQ(lue.fiches.size(), fiches.size()) << module.id;
    for (std::size_t i = 0; i < fiches.size(); ++i) {
      for (const Champ& champ : module.champs) {
        const json::value* avant = fiches[i].if_contains(champ.cle);
        const json::value* apres = lue.fiches[i].if_contains(champ.cle);
        // A ticket without lines has no lines, in the file as in the record.
        if (champ.type == TypeChamp::lignes && avant == nullptr) {
          EXPECT_EQ(apres, nullptr);
          continue;
        }
        // Every field must be present after import, even one the record lacked; numbers compare as
        // doubles, so 15000 stored as an integer equals 15000.0 read back.
        ASSERT_NE(apres, nullptr) << module.id << " " << champ.cle;
        if (avant == nullptr) continue;
        if (avant->is_number()) {
          EXPECT_EQ(apres->to_number<double>(), avant->to_number<double>()) << module.id << " " << champ.cle;
        } else {
          EXPECT_EQ(*apres, *avant) << module.id << " " << champ.cle;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavrin

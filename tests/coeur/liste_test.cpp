// The list and form rules over the catalogue's samples: what the workshop sees and what it may save.

#include "workspace/liste.hpp"
#include "catalogue/regles.hpp"
#include "workspace/formulaire.hpp"
#include "workspace/moteur_liste.hpp"
#include "workspace/presentation.hpp"
#include "workspace/table.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

//! The samples of a module as stored: computed fields set, marked as samples.
std::vector<json::object> exemples(const Module& module) {
  // The samples are turned into stored-looking records so that list, view and form functions see
  // what they would see for saved data.
  std::vector<json::object> fiches;
  int n = 1;
  for (const json::value& e : module.exemples) {
    // calculerChamps fills the computed fields from the sample's entries; the totals checked below
    // depend on it.
    json::object fiche = calculerChamps(module, e.get_object());
    // Ids follow the pattern ex-<module>-<n>, with n counting from 1 in catalogue order;
    // ex-module1-3 is the third deposit sample.
    fiche["id"] = "ex-" + std::string(module.id) + "-" + std::to_string(n++);
    fiche["est_exemple"] = true;
    fiches.push_back(std::move(fiche));
  }
  return fiches;
}

// Pointers into the given vector: they are valid only while that vector lives unchanged, so
// callers pass a named vector.
std::vector<const json::object*> pointeurs(const std::vector<json::object>& fiches) {
  std::vector<const json::object*> p;
  for (const json::object& f : fiches) p.push_back(&f);
  return p;
}

TEST(Liste, ColonnesDeBureauEtAlignements) {
  // For each module, every desktop column with its default alignment, followed by A when the
  // catalogue marks the field as an amount; the strings fix the column order as well as both
  // flags.
  const std::pair<const char*, const char*> attendus[] = {
      {"module1",
       "numero_ticket center, client_nom left, date_retrait_prevue center, montant_total right A, reste_a_payer right "
       "A, statut center"},
      {"module2",
       "reference_lot center, numero_ticket center, poste_machine left, operateur_nom left, emplacement_rayon left, "
       "statut center"},
      {"module3",
       "code_client center, nom_complet left, secteur_pro left, montant_attendu right A, reste_a_payer right A, statut "
       "center"},
      {"module4",
       "reference_article center, designation left, categorie_produit left, quantite_stock right, valeur_stock right "
       "A, statut center"},
      {"module5",
       "reference_mvt center, date_mvt center, type_mouvement left, tiers_nom left, montant_mvt right A, statut "
       "center"},
  };
  for (const auto& [id, colonnes] : attendus) {
    const Module& m = *moduleParId(id);
    std::string texte;
    for (std::string_view cle : m.colonnes) {
      const Champ& c = *m.champ(cle);
      // The separator goes before every entry but the first, so the string has no leading comma.
      texte += (texte.empty() ? "" : ", ") + std::string(cle) + " " + std::string(alignementParDefaut(cle, c.type)) +
               (c.estMontant() ? " A" : "");
    }
    EXPECT_EQ(texte, colonnes) << id;
  }
}

// Three rules ask about the figure fields, each with its own keys: the catalogue's amount flag
// (formatted, sorted and totalled as an amount), the form's currency after the label, and the
// table's right alignment. Keys outside the catalogue show where they part.
TEST(Liste, MontantDeviseEtAlignementChacunSaRegle) {
  // One row per key: the amount flag, the currency after the label and the alignment are asked
  // separately, because they disagree on several keys.
  struct Cas {
    const char* cle;
    TypeChamp type;
    const char* libelle;
    bool montant;
    bool devise;
    const char* alignement;
  };
  // Type alone does not decide. solde_client and ecart_caisse are computed and not amounts, yet
  // take the currency; valeur_stock, recette_jour and moyenne_montant are amounts without it. The
  // text field prix_conseille is still right-aligned, and note_interne is left-aligned.
  const Cas cas[] = {
      {"montant_verse", TypeChamp::montant, "Versé", true, true, "right"},
      {"solde_client", TypeChamp::calcule, "Solde client", false, true, "right"},
      {"ecart_caisse", TypeChamp::calcule, "Écart de caisse (FCFA)", false, true, "right"},
      {"valeur_stock", TypeChamp::calcule, "Valeur du stock", true, false, "right"},
      {"recette_jour", TypeChamp::calcule, "Recette du jour", true, false, "right"},
      {"moyenne_montant", TypeChamp::calcule, "Moyenne", true, false, "right"},
      {"taux_remise", TypeChamp::calcule, "Taux de remise", false, false, "right"},
      {"prix_conseille", TypeChamp::texte, "Prix conseillé", false, false, "right"},
      {"nb_pieces", TypeChamp::entier, "Nombre de pièces", false, false, "right"},
      {"note_interne", TypeChamp::texte, "Note interne", false, false, "left"},
  };
  for (const Cas& c : cas) {
    // The field is built from key, label and type only, so nothing else from the catalogue affects
    // the three answers.
    const Champ champ{c.cle, c.libelle, c.type};
    EXPECT_EQ(champ.estMontant(), c.montant) << c.cle;
    EXPECT_EQ(libelleAvecDevise(champ), c.devise) << c.cle;
    EXPECT_EQ(alignementParDefaut(c.cle, c.type), c.alignement) << c.cle;
  }
}

// Phone lists show three columns per module, each with a short header of its own that need not
// match the form label.
TEST(Liste, ColonnesDeTelephone) {
  const std::pair<const char*, const char*> attendus[] = {
      {"module1", "numero_ticket Réf., montant_total Montant, statut Statut"},
      {"module2", "reference_lot Référence, numero_ticket Ticket, statut Avancement"},
      {"module3", "code_client Code, montant_attendu Montant, statut Statut"},
      {"module4", "reference_article Code, designation Désignation, statut Statut"},
      {"module5", "reference_mvt Référence, montant_mvt Montant, statut Statut"},
  };
  for (const auto& [id, colonnes] : attendus) {
    std::string texte;
    for (const ColonneTelephone& c : colonnesTelephone(*moduleParId(id))) {
      texte += (texte.empty() ? "" : ", ") + std::string(c.cle) + " " + c.entete;
    }
    EXPECT_EQ(texte, colonnes) << id;
  }
}

TEST(Liste, RechercheFiltreEtTri) {
  const Module& depots = *moduleParId("module1");
  json::array fiches;
  for (json::object& fiche : exemples(depots)) fiches.emplace_back(std::move(fiche));
  // The table is built from the samples as stored, so searches and sorts also see the computed
  // fields.
  TableListe table = TableListe::depuis(depots, fiches);
  // One request per call; the filter TOUS keeps every status, while a status name keeps only the
  // matching rows.
  const auto page = [&](std::string_view recherche, std::string_view filtre, Tri tri) {
    RequeteListe requete;
    requete.recherche = recherche;
    requete.filtre = filtre;
    requete.tri = std::move(tri);
    return table.page(requete).lignes;
  };
  const auto trouvees = [&](std::string_view recherche) {
    std::vector<std::string> ids;
    for (const json::value& ligne : page(recherche, "TOUS", {})) ids.emplace_back(ligne.at("id").get_string());
    return ids;
  };
  EXPECT_EQ(trouvees("elegance"), std::vector<std::string>{"ex-module1-3"});
  // Search ignores case, accents and surrounding spaces: both spellings find only the third
  // sample.
  EXPECT_EQ(trouvees("  ÉLÉGANCE "), std::vector<std::string>{"ex-module1-3"});
  // Numbers are matched on their raw digits: 15050 matches, but the spaced display form does not.
  EXPECT_EQ(trouvees("15050"), std::vector<std::string>{"ex-module1-3"});
  EXPECT_TRUE(trouvees("15 050").empty());
  // All three samples carry est_exemple set to true, so the word true matches each of them.
  EXPECT_EQ(trouvees("true").size(), 3u);
  EXPECT_TRUE(trouvees("introuvable").empty());
  EXPECT_EQ(page("", "En lavage machine", {}).size(), 1u);

  std::vector<std::string> dates;
  // Tri holds a column and a descending flag. Dates written day first are sorted as calendar
  // dates, so a late day of one month comes before an early day of the next, which plain text
  // order would invert.
  for (const json::value& ligne : page("", "TOUS", {"date_retrait_prevue", false})) {
    dates.emplace_back(ligne.at("date_retrait_prevue").get_string());
  }
  EXPECT_EQ(dates, (std::vector<std::string>{"29/11/2026", "30/11/2026", "01/12/2026"}));
  // The flag set to true sorts descending: the largest total, 40 000, comes first.
  EXPECT_EQ(page("", "TOUS", {"montant_total", true}).front().at("montant_total"), 40000);
}

// Letters compare without accent or case first, so élégance comes before Foyer and zèbre after
// Zaza. Only on a tie does the unaccented form and then the lowercase form come first, as Eva
// before Éva and eva before Eva show.
TEST(Liste, ComparaisonFrancaise) {
  EXPECT_LT(comparerFrancais("élégance", "Foyer"), 0);
  EXPECT_LT(comparerFrancais("Eva", "Éva"), 0);
  EXPECT_LT(comparerFrancais("eva", "Eva"), 0);
  EXPECT_EQ(comparerFrancais("Salon", "Salon"), 0);
  EXPECT_GT(comparerFrancais("zèbre", "Zaza"), 0);
}

TEST(Liste, EnTeteEtLigneDeTotal) {
  // The arguments are the row count, whether the rows are samples and whether writing is allowed.
  // The noun is singular for 0 and 1, the samples note is dropped when there are no rows, and
  // read-only is appended.
  EXPECT_EQ(texteEnTete(2, false, true), "2 éléments");
  EXPECT_EQ(texteEnTete(3, true, true), "3 éléments (exemples)");
  EXPECT_EQ(texteEnTete(0, true, true), "0 élément");
  EXPECT_EQ(texteEnTete(1, false, false), "1 élément · Lecture seule");

  const std::vector<json::object> depots = exemples(*moduleParId("module1"));
  // The sum of montant_total over the three deposit samples, 15 000 + 40 000 + 15 050 = 70 050,
  // spaced by thousands with the currency; the label counts the rows, and the status column stays
  // blank.
  EXPECT_EQ(ligneTotalTelephone(*moduleParId("module1"), pointeurs(depots), "FCFA"),
            (std::vector<std::string>{"Total (3)", "70 050 FCFA", ""}));
  const std::vector<json::object> stock = exemples(*moduleParId("module4"));
  // There is no total row when the module's phone columns hold no amount (module4), nor when there
  // are no rows.
  EXPECT_TRUE(ligneTotalTelephone(*moduleParId("module4"), pointeurs(stock), "FCFA").empty());
  EXPECT_TRUE(ligneTotalTelephone(*moduleParId("module1"), {}, "FCFA").empty());
}

TEST(Liste, VueDUneFiche) {
  const Module& depots = *moduleParId("module1");
  json::object fiche = exemples(depots).front();
  // The version and the missing observations field are set here to check how the view shows them.
  fiche["version_enregistrement"] = 2;
  fiche.erase("observations");
  const VueFiche vue = vueFiche(depots, fiche, "FCFA");
  EXPECT_EQ(vue.titre, "Fiche Ticket dépôt linge — BLV-2026-101");
  EXPECT_EQ(vue.version, "Version 2");
  EXPECT_EQ(vue.statut, "Prêt pour retrait");
  // A ticket without lines shows no row of lines.
  ASSERT_EQ(vue.champs.size(), depots.champs.size() - 1);
  // Indices follow the catalogue's field order minus the lines row; amounts show the currency in
  // the label and the spaced value, zero included.
  EXPECT_EQ(vue.champs[10].libelle, "Remise (FCFA)");
  EXPECT_EQ(vue.champs[10].valeur, "0 FCFA");
  EXPECT_EQ(vue.champs[11].libelle, "Montant total (FCFA)");
  EXPECT_EQ(vue.champs[11].valeur, "15 000 FCFA");
  // The missing observations field shows a dash and still takes the full width.
  EXPECT_EQ(vue.champs[15].valeur, "—");
  EXPECT_TRUE(vue.champs[15].pleineLargeur);
  EXPECT_TRUE(vue.champs[7].pleineLargeur);  // 49 characters
  EXPECT_FALSE(vue.champs[1].pleineLargeur);
}

TEST(Formulaire, ValidationALEnregistrement) {
  const Module& depots = *moduleParId("module1");
  // The initial values carry the given date and ticket number; the other entries are typed below.
  json::object valeurs = valeursInitiales(depots, "13/12/2026", "DEP-26-A0042");
  valeurs["client_nom"] = "M. Kabila";
  valeurs["telephone_client"] = "+242 06 000 00 00";
  valeurs["quantite"] = 6;
  valeurs["prix_unitaire"] = 2500;
  valeurs["montant_verse"] = -500;
  valeurs["date_retrait_prevue"] = "31/02/2026";
  // Errors come in the catalogue's field order, each with its field key: the impossible date, the
  // missing designation and the negative advance give one each, while quantity and price pass.
  const auto erreurs = validerFormulaire(depots, valeurs);
  ASSERT_EQ(erreurs.size(), 3u);
  EXPECT_EQ(erreurs[0].first, "date_retrait_prevue");
  EXPECT_EQ(erreurs[0].second, "La date 31/02/2026 n'existe pas dans le calendrier.");
  EXPECT_EQ(erreurs[1].second, "Le champ « Détail des pièces déposées » est obligatoire.");
  EXPECT_EQ(erreurs[2].second, "Le champ « Acompte / total versé (FCFA) » ne peut pas être négatif.");

  valeurs["montant_verse"] = 5000;
  valeurs["date_retrait_prevue"] = "20/12/2026";
  valeurs["designation"] = "3 chemises";
  EXPECT_TRUE(validerFormulaire(depots, valeurs).empty());
  // ficheAEcrire recomputes the totals: 6 × 2 500 = 15 000, and 5 000 paid leaves 10 000;
  // est_exemple is false and the given id is kept.
  const json::object fiche = ficheAEcrire(depots, valeurs, "abc");
  EXPECT_EQ(fiche.at("montant_total"), 15000);
  EXPECT_EQ(fiche.at("reste_a_payer"), 10000);
  EXPECT_EQ(fiche.at("est_exemple"), false);
  EXPECT_EQ(fiche.at("id"), "abc");
}

// An advance typed past the total (digits appended to a filled box) is refused, in the shop's
// currency; paying the whole ticket, or nothing yet, is not.
TEST(Formulaire, AcompteAuDelaDuTotalRefuse) {
  const Module& depots = *moduleParId("module1");
  json::object valeurs = valeursInitiales(depots, "13/12/2026", "DEP-26-A0042");
  valeurs["client_nom"] = "Mme Essomba";
  valeurs["telephone_client"] = "+242 06 000 00 00";
  valeurs["designation"] = "3 chemises";
  valeurs["quantite"] = 3;
  valeurs["prix_unitaire"] = 2500;
  // The total here is 3 × 2 500 = 7 500. Amounts in the message use the currency passed to
  // validerFormulaire, not the one written in the labels.
  const struct {
    json::value verse;
    std::string erreur;
  } cas[] = {
      {75009000,
       "Le champ « Acompte / total versé (FCFA) » (75 009 000 XAF) dépasse le champ « Montant total (FCFA) » "
       "(7 500 XAF). Vérifiez le montant saisi."},
      {7501,
       "Le champ « Acompte / total versé (FCFA) » (7 501 XAF) dépasse le champ « Montant total (FCFA) » "
       "(7 500 XAF). Vérifiez le montant saisi."},
      {7500, ""},
      {0, ""},
  };
  // One unit over the total is already refused, while exactly the total or zero passes; the
  // refusal is the only error, and it is tied to montant_verse.
  for (const auto& c : cas) {
    valeurs["montant_verse"] = c.verse;
    const auto erreurs = validerFormulaire(depots, valeurs, "XAF");
    if (c.erreur.empty()) {
      EXPECT_TRUE(erreurs.empty()) << json::serialize(c.verse);
    } else {
      ASSERT_EQ(erreurs.size(), 1u) << json::serialize(c.verse);
      EXPECT_EQ(erreurs[0].first, "montant_verse");
      EXPECT_EQ(erreurs[0].second, c.erreur);
    }
  }
}

TEST(Formulaire, PrixCopieDuTicketChoisi) {
  const Module& atelier = *moduleParId("module2");
  const std::vector<json::object> tickets = exemples(*moduleParId("module1"));
  json::object lot{{"numero_ticket", "20 nappes blanches grand format + 60 serviettes de table"},
                   {"prix_unitaire", 120}};
  // When the text chosen for numero_ticket matches a deposit sample, that ticket's unit price
  // replaces the lot's: 120 becomes 500.
  EXPECT_EQ(copierPrixReference(atelier, "numero_ticket", lot, pointeurs(tickets)).at("prix_unitaire"), 500);
  lot["numero_ticket"] = "aucun ticket de ce nom";
  // With no matching ticket, the values come back unchanged.
  EXPECT_EQ(copierPrixReference(atelier, "numero_ticket", lot, pointeurs(tickets)), lot);
}

TEST(Formulaire, CreationRapide) {
  const Module& depots = *moduleParId("module1");
  std::string cles;
  for (const Champ* c : champsCreationRapide(depots)) cles += std::string(c->cle) + " ";
  // Quick creation uses only these six fields, in form order.
  EXPECT_EQ(cles, "numero_ticket date_depot date_retrait_prevue client_nom telephone_client type_client ");
  json::object valeurs = valeursInitiales(depots, "13/12/2026", "DEP-26-A0001");
  valeurs["date_depot"] = "32/12/2026";
  // Field by field in order: the deposit date comes before the customer.
  EXPECT_EQ(verifierCreationRapide(depots, valeurs),
            "Date de dépôt : La date 32/12/2026 n'existe pas dans le calendrier.");
  valeurs["date_depot"] = "12/12/2026";
  // Once the date is valid, the first missing required field, the customer, is reported by its
  // label.
  EXPECT_EQ(verifierCreationRapide(depots, valeurs), "Le champ « Client ou établissement » est obligatoire.");
}

}  // namespace
}  // namespace tavrin

// Field presentation and form layout: the tables the workshop's forms are drawn from.

#include "workspace/presentation.hpp"

#include "catalogue/definition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace tavrin {
namespace {

// Pointers to the module's fields in catalogue order, the form the layout functions take.
std::vector<const Champ*> champsDe(const Module& module) {
  std::vector<const Champ*> champs;
  for (const Champ& c : module.champs) champs.push_back(&c);
  return champs;
}

TEST(Presentation, LibellesCourts) {
  // As the cases show, a bracket, a slash, a comma, an ampersand or " ou " ends the short label.
  // Nombre de and Référence (du) are abbreviated, règlement is matched regardless of case and
  // accents, and the result is trimmed and capitalised.
  const std::pair<const char*, const char*> cas[] = {
      {"Nombre de pièces ou kg", "Nb pièces ou kg"},
      {"Référence lot atelier", "Réf. lot atelier"},
      {"Client ou établissement", "Client"},
      {"Client, fournisseur ou prestataire", "Client"},
      {"Taches signalées, boutons fragiles & finition", "Taches signalées"},
      {"Reste à payer au retrait (FCFA)", "Reste à payer"},
      {"Code produit / consommable", "Code produit"},
      {"Date d'inventaire / entretien", "Date d'inventaire"},
      {"Mode de règlement", "Règlement"},
      {"MODE DE REGLEMENT utilisé", "Règlement"},
      {"Référence pièce", "Réf. pièce"},
      {"Référence du dossier", "Réf. dossier"},
      {"Tarif unitaire (FCFA)", "Tarif unitaire"},
      {"Machine industrielle ou poste repassage", "Machine industrielle"},
      {"  statut (interne)  ", "Statut"},
      // A label pasted from a document: a thin space before the bracket and a line break after it.
      {"Remarques\u2009(atelier)\n", "Remarques"},
  };
  for (const auto& [complet, court] : cas) EXPECT_EQ(libelleCourt(complet), court) << complet;
}

// Every label of the catalogue, shortened: none ends on a word or a sign that leaves the reader
// waiting for the rest.
TEST(Presentation, AucunLibelleCourtNeFinitEnSuspens) {
  // These are the words and signs that would leave a short label dangling; the last word is
  // lowercased before the lookup, so De or ET are caught too.
  const std::vector<std::string> suspens = {"de", "du", "des", "la", "le",  "les",  "d'",  "l'",  "et",
                                            "ou", "en", "à",   "au", "aux", "pour", "par", "sur", "avec",
                                            "/",  "&",  "-",   ",",  ";",   ":",    "sans"};
  for (const char* id : {"module1", "module2", "module3", "module4", "module5"}) {
    for (const Champ& champ : moduleParId(id)->champs) {
      const std::string court = libelleCourt(champ.libelle);
      ASSERT_FALSE(court.empty()) << champ.libelle;
      // The last word is whatever follows the last plain space; a one-word label is checked whole.
      const std::size_t espace = court.rfind(' ');
      const std::string dernier = espace == std::string::npos ? court : court.substr(espace + 1);
      std::string minuscule = dernier;
      for (char& c : minuscule) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(std::find(suspens.begin(), suspens.end(), minuscule), suspens.end()) << champ.libelle << " → " << court;
      // A slash glued to the last word would escape the word check, so the final character is
      // tested on its own.
      EXPECT_NE(court.back(), '/') << champ.libelle << " → " << court;
    }
  }
}

TEST(Presentation, DeviseAideExempleEtInfobulle) {
  const Module& depots = *moduleParId("module1");
  // The currency passed in replaces the one the catalogue label shows, as CDF shows on the next
  // line.
  const PresentationChamp prix = presentationChamp(*depots.champ("prix_unitaire"), "FCFA");
  EXPECT_EQ(prix.libelleAffiche, "Tarif unitaire (FCFA) *");
  EXPECT_EQ(presentationChamp(*depots.champ("prix_unitaire"), "CDF").libelleAffiche, "Tarif unitaire (CDF) *");
  EXPECT_EQ(prix.aide, "Chiffres uniquement (espaces auto)");
  EXPECT_EQ(prix.exemple, "Ex. 25 000");
  // The tooltip joins the label, without the star, and the help text with a dash.
  EXPECT_EQ(prix.infobulle, "Tarif unitaire (FCFA) — Chiffres uniquement (espaces auto)");
  // For reste_a_payer the short label keeps the currency, although libelleCourt alone drops the
  // bracket.
  EXPECT_EQ(presentationChamp(*depots.champ("reste_a_payer"), "FCFA").libelleCourt, "Reste à payer (FCFA)");
  EXPECT_EQ(presentationChamp(*depots.champ("montant_total"), "FCFA").aide, "Calcul automatique en temps réel");
  EXPECT_EQ(presentationChamp(*depots.champ("statut"), "FCFA").aide, "Choisir une option");
  EXPECT_EQ(presentationChamp(*depots.champ("observations"), "FCFA").exemple, "Précisions ou notes (facultatif)");
  const PresentationChamp client = presentationChamp(*depots.champ("client_nom"), "FCFA");
  EXPECT_EQ(client.aide, "Renseigner : client");
  EXPECT_EQ(client.exemple, "Saisir client");
  EXPECT_EQ(presentationChamp(*depots.champ("quantite"), "FCFA").exemple, "Ex. 1");
  EXPECT_EQ(presentationChamp(*depots.champ("telephone_client"), "FCFA").exemple, "Ex. +242 06 123 45 67");
  // The optional third argument changes the dialling prefix in the phone example.
  EXPECT_EQ(presentationChamp(*depots.champ("telephone_client"), "FCFA", "+221").exemple, "Ex. +221 06 123 45 67");
  // The width is an estimate, not a character count: this 16-character label gives 8.56.
  EXPECT_DOUBLE_EQ(estimerLargeurLibelle("Montant (FCFA) *"), 8.56);
}

TEST(Presentation, RangsDesFormulairesDuCatalogue) {
  // Each module's form is written as rows separated by " / ", each field with its share of the row
  // in percent. The shares on a row add up to 100 (20 + 20 + 20 + 40), and observations and lines
  // take a row of their own.
  const std::pair<const char*, const char*> attendus[] = {
      {"module1",
       "numero_ticket 20, date_depot 20, date_retrait_prevue 20, client_nom 40 / telephone_client 25, type_client 38, "
       "type_service 37 / designation 100 / lignes 100 / quantite 14, prix_unitaire 29, remise 29, montant_total 28 / "
       "montant_verse 34, reste_a_payer 33, statut 33 / observations 100"},
      {"module2",
       "reference_lot 22, numero_ticket 22, date_traitement 22, poste_machine 34 / operateur_nom 25, "
       "programme_temperature 38, quantite 12, prix_unitaire 25 / montant_total 29, emplacement_rayon 43, statut 28 / "
       "observations 100"},
      {"module3",
       "code_client 22, nom_complet 45, secteur_pro 33 / contact_responsable 40, telephone 20, frequence_collecte 20, "
       "periode_facturation 20 / date_facture 34, montant_attendu 33, montant_verse 33 / reste_a_payer 50, statut 50 / "
       "observations 100"},
      {"module4",
       "reference_article 22, categorie_produit 33, designation 45 / unite 33, quantite_stock 17, seuil_alerte 17, "
       "prix_unitaire 33 / valeur_stock 22, fournisseur 34, date_controle 22, statut 22 / observations 100"},
      {"module5",
       "reference_mvt 29, date_mvt 28, type_mouvement 43 / libelle_operation 50, tiers_nom 25, mode_paiement 25 / "
       "montant_mvt 50, statut 50 / observations 100"},
  };
  for (const auto& [id, rangs] : attendus) {
    const std::vector<PlaceChamp> places = agencementFormulaire(champsDe(*moduleParId(id)));
    std::string texte;
    int ligne = 0;
    for (const PlaceChamp& p : places) {
      // A change in PlaceChamp::ligne starts a new row in the text.
      if (!texte.empty()) texte += p.ligne != ligne ? " / " : ", ";
      ligne = p.ligne;
      texte += std::string(p.cle) + " " + std::to_string(p.pourcentage);
    }
    EXPECT_EQ(texte, rangs) << id;
  }
}

TEST(Presentation, RangsParticuliers) {
  const Module& depots = *moduleParId("module1");
  const auto seul = agencementFormulaire({depots.champ("client_nom")});
  // A field alone on its row takes all of it.
  EXPECT_EQ(seul[0].pourcentage, 100);
  // telephone_client weighs 20 and type_client 30: they share 40 and 60.
  const auto deux = agencementFormulaire({depots.champ("telephone_client"), depots.champ("type_client")});
  EXPECT_EQ(deux[0].pourcentage, 40);
  EXPECT_EQ(deux[1].pourcentage, 60);
  // quantite is laid out with the profile named compacte.
  EXPECT_EQ(nomProfil(agencementFormulaire({depots.champ("quantite")})[0].profil), "compacte");
}

TEST(Presentation, PairesSurTelephone) {
  const std::pair<const char*, std::vector<std::string>> attendus[] = {
      {"module1", {"date_depot+date_retrait_prevue"}},
      {"module5", {"reference_mvt+date_mvt", "tiers_nom+mode_paiement", "montant_mvt+statut"}},
  };
  for (const auto& [id, paires] : attendus) {
    const auto champs = champsDe(*moduleParId(id));
    // One flag per field: true means the field may take half the phone width.
    const std::vector<bool> demi = agencementTelephone(champs, "FCFA");
    std::vector<std::string> trouvees;
    // Adjacent half-width fields are paired from left to right, and the index skips the partner so
    // that no field falls into two pairs; module1 has one such pair and module5 three.
    for (std::size_t i = 0; i + 1 < champs.size(); ++i) {
      if (demi[i] && demi[i + 1]) {
        trouvees.push_back(std::string(champs[i]->cle) + "+" + std::string(champs[i + 1]->cle));
        ++i;
      }
    }
    EXPECT_EQ(trouvees, paires) << id;
  }
}

}  // namespace
}  // namespace tavrin

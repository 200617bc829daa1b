// The training course's rules: the questions and their fall-backs, the marking with the best mark
// kept and the reference and dates fixed once, the training screen's cards, the help topics and
// the certificate's description.

#include "training/formation.hpp"
#include "catalogue/definition.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using T = TypeChamp;

//! A module outside the catalogue: `obligatoires` marks which of its fields are required.
Module moduleEssai(std::vector<bool> obligatoires, bool avecDocument) {
  // Each label serves as both key and label. The vector is static so the views kept in each field
  // stay valid after return, which caps a module at five fields.
  static const std::vector<std::string_view> libelles = {"Nom", "Date", "Montant", "Statut", "Note"};
  Module m{};
  // An id outside the catalogue, so the module depends only on what is built here.
  m.id = "module9";
  m.nom = "Registre d'essai";
  m.objetCentral = "Fiche d'essai";
  for (std::size_t i = 0; i < obligatoires.size(); ++i) {
    Champ c{};
    c.cle = libelles[i];
    c.libelle = libelles[i];
    c.type = T::texte;
    c.obligatoire = obligatoires[i];
    m.champs.push_back(c);
  }
  // The single document's title is what question 3 expects as its right answer.
  if (avecDocument) m.documents.push_back({"doc", "Relevé d'essai A4", false});
  return m;
}

json::array reponses(std::vector<int> choix) {
  json::array r;
  // A negative choice stands for an unanswered question and becomes a JSON null.
  for (int c : choix) r.emplace_back(c < 0 ? json::value(nullptr) : json::value(c));
  return r;
}

TEST(Questions, LesSecoursDeQ2EtQ3) {
  struct Cas {
    const char* nom;
    Module module;
    std::string q2;
    std::string q3;
  };
  // In question 2 the right option is the first required field, falling back to the first field
  // and then to "Référence". In question 3 it is the first document's title, or "Document <module
  // name> A4" when there is none.
  const std::vector<Cas> cas = {
      {"premier champ obligatoire", moduleEssai({false, false, true, true}, true), "Montant", "Relevé d'essai A4"},
      {"sans obligatoire, premier champ", moduleEssai({false, false, false, false, false}, false), "Nom",
       "Document Registre d'essai A4"},
      {"sans champ", moduleEssai({}, false), "Référence", "Document Registre d'essai A4"},
  };
  for (const Cas& c : cas) {
    const std::vector<QuestionEvaluation> q = questionsEvaluation(c.module);
    ASSERT_EQ(q.size(), 5U) << c.nom;
    EXPECT_EQ(q[1].options[1], c.q2) << c.nom;
    EXPECT_EQ(q[1].bonneIndex, 1) << c.nom;
    EXPECT_EQ(q[2].options[1], c.q3) << c.nom;
  }
}

TEST(Questions, OrdreFixeEtBonnesReponses) {
  const std::vector<QuestionEvaluation> q = questionsEvaluation(*moduleParId("module1"));
  EXPECT_EQ(q[0].enonce,
            "Quel objet métier principal gère le module « " + std::string(moduleParId("module1")->nom) + " » ?");
  EXPECT_EQ(q[0].options[0], moduleParId("module1")->objetCentral);
  // The right option index of each of the five questions, in their fixed order.
  const std::vector<int> bonnes = {0, 1, 1, 0, 1};
  for (std::size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i].bonneIndex, bonnes[i]) << q[i].id;
  EXPECT_EQ(q[4].options[1], "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application");
}

TEST(Correction, IncompleteOuHorsOptionsNeStockeRien) {
  const Module& m = *moduleParId("module1");
  // The three answer sets are rejected: four answers only, a null fifth answer, and a fifth answer
  // outside its options.
  for (const std::vector<int>& r : {std::vector<int>{0, 1, 1, 0}, {0, 1, 1, 0, -1}, {0, 1, 1, 0, 3}}) {
    const CorrectionEvaluation c = corrigerEvaluation(m, "Awa", reponses(r), nullptr, "13/12/2026", 1'000);
    EXPECT_FALSE(c.complete);
    // A rejected attempt returns no record to store.
    EXPECT_TRUE(c.fiche.empty());
    EXPECT_EQ(c.message, "Répondez à l'ensemble des 5 questions avant de valider votre évaluation.");
  }
}

TEST(Correction, TroisBonnesReponsesDonnentDouzeEtUneReferenceDejaFixee) {
  const Module& m = *moduleParId("module1");
  // Against the right answers 0, 1, 1, 0, 1 this set gets three right; at 4 points each that makes
  // 12 out of 20.
  const CorrectionEvaluation c =
      corrigerEvaluation(m, "Awa Mbemba", reponses({0, 1, 1, 1, 0}), nullptr, "13/12/2026", 1'765'000'000'042);
  ASSERT_TRUE(c.complete);
  EXPECT_EQ(c.note, 12);
  // Below the pass mark of 14 the state stays "en_cours". The record id joins the learner and the
  // module with "::", and the reference ends with the instant's last four digits.
  EXPECT_EQ(json::serialize(c.fiche),
            R"({"id":"Awa Mbemba::module1","apprenant_id":"Awa Mbemba","module_id":"module1","etat":"en_cours",)"
            R"("note":12,"reference":"CERT-BLV-MODULE1-0042"})");
  EXPECT_EQ(c.message, "Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.");
}

TEST(Correction, LaMeilleureNoteEtLesDatesDeLaPremiereReussiteRestent) {
  const Module& m = *moduleParId("module2");
  const CorrectionEvaluation echec =
      corrigerEvaluation(m, "Awa", reponses({1, 1, 1, 1, 1}), nullptr, "01/12/2026", 7'777);
  // Passing with the earlier failed record given as the previous one.
  const CorrectionEvaluation reussite =
      corrigerEvaluation(m, "Awa", reponses({0, 1, 1, 0, 1}), &echec.fiche, "05/12/2026", 1'234);
  EXPECT_EQ(reussite.message, "Évaluation réussie pour « " + std::string(m.nom) +
                                  " » : 20/20 (5/5 bonnes réponses). Certificat officiel débloqué !");
  // The later attempt is scored 0, but the record is built from the passed one.
  const CorrectionEvaluation rechute =
      corrigerEvaluation(m, "Awa", reponses({1, 0, 0, 1, 0}), &reussite.fiche, "20/12/2026", 5'555);
  EXPECT_EQ(rechute.note, 0);
  EXPECT_EQ(rechute.message,
            "Note obtenue : 0/20 (0/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.");
  // The record keeps the best mark, 20, and the pass and issue dates of the first success. Its
  // reference still comes from the first attempt's instant, so it is fixed once.
  EXPECT_EQ(json::serialize(rechute.fiche),
            R"({"id":"Awa::module2","apprenant_id":"Awa","module_id":"module2","etat":"reussi","note":20,)"
            R"("date_reussite":"05/12/2026","date_delivrance":"05/12/2026","reference":"CERT-BLV-MODULE2-7777"})");
}

TEST(VueFormation, DiplomeSeulementQuandLesCinqSontReussis) {
  json::array fiches;
  for (const char* id : {"module1", "module2", "module3", "module4"}) {
    // The learner passes modules 1 to 4 with 16 each.
    fiches.emplace_back(json::object{{"apprenant_id", "Awa"}, {"module_id", id}, {"note", 16}});
  }
  // Module 5's record belongs to another learner and does not count for this one.
  fiches.emplace_back(json::object{{"apprenant_id", "Autre"}, {"module_id", "module5"}, {"note", 20}});
  // Per module, the number of training records created; it appears in the card's detail.
  const json::object nombres{{"module1", 3}};
  json::object vue = vueFormation("Awa", fiches, nombres);
  EXPECT_FALSE(vue.at("diplome").as_bool());
  EXPECT_EQ(vue.at("progression").as_string(),
            "Apprenant : Awa · Progression : 4 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).");
  const json::array& cartes = vue.at("cartes").as_array();
  // With no record of this learner for module 5, its card is not started.
  EXPECT_EQ(cartes[4].at("badge").as_string(), "À commencer");
  EXPECT_EQ(cartes[0].at("detail").as_string(), "Exercice guidé sur « " +
                                                    std::string(moduleParId("module1")->objetCentral) +
                                                    " » · Fiches d'entraînement créées : 3 · Note : 16/20");

  fiches.emplace_back(json::object{{"apprenant_id", "Awa"}, {"module_id", "module5"}, {"note", 12}});
  vue = vueFormation("Awa", fiches, nombres);
  // A mark of 12 is below the threshold, so the module must be retaken and there is still no
  // diploma.
  EXPECT_EQ(vue.at("cartes").as_array()[4].at("badge").as_string(), "À reprendre");
  EXPECT_FALSE(vue.at("diplome").as_bool());
  // Exactly 14 counts as a pass, so all five modules are passed and the diploma is granted.
  fiches.back().as_object()["note"] = 14;
  EXPECT_TRUE(vueFormation("Awa", fiches, nombres).at("diplome").as_bool());
}

TEST(References, QuatreDerniersChiffresDeLInstant) {
  // The last four digits of the instant, padded with zeros: …007 gives 0007.
  EXPECT_EQ(referenceCertificat(*moduleParId("module3"), 1'765'000'002'414), "CERT-BLV-MODULE3-2414");
  EXPECT_EQ(referenceDiplome(1'765'000'000'007), "DIPL-BLV-0007");
}

TEST(Aide, SansObligatoireLesQuatrePremiersChampsEtSansDocumentA4) {
  // With no required field, step 2 lists the first four fields in bold; with no document, the line
  // shows "Document A4".
  const json::object sujet = sujetAideModule(moduleEssai({false, false, false, false, false}, false));
  const json::array& etape2 = sujet.at("etapes").as_array()[1].as_array();
  EXPECT_EQ(etape2[2].at("texte").as_string(), "Nom, Date, Montant, Statut");
  EXPECT_TRUE(etape2[2].at("gras").as_bool());
  EXPECT_EQ(sujet.at("ligne").as_array()[3].at("texte").as_string(), "Document A4");

  const json::object avec = sujetAideModule(moduleEssai({false, true, false, true}, true));
  // With required fields, only those are listed (Date and Statut), and the document's title
  // replaces the generic one.
  EXPECT_EQ(avec.at("etapes").as_array()[1].as_array()[2].at("texte").as_string(), "Date, Statut");
  EXPECT_EQ(avec.at("ligne").as_array()[3].at("texte").as_string(), "Relevé d'essai A4");
}

TEST(Titre, NomsDeFichierEtLignesDuTableau) {
  const json::object certificat{{"typeTitre", "certificat"},
                                {"apprenant", "Awa"},
                                {"moduleNom", "Dépôts"},
                                {"note", 16},
                                {"dateReussite", "05/12/2026"},
                                {"dateDelivrance", "05/12/2026"},
                                {"reference", "CERT-BLV-MODULE1-2414"}};
  // The certificate's file name is built from its reference.
  const DescriptionTitre c = decrireTitreFormation(certificat, {});
  EXPECT_EQ(c.nomFichier, "Certificat-TAVRIN-CERT-BLV-MODULE1-2414.pdf");
  // The lines are checked by searching the serialized definition for the exact texts.
  const std::string texte = json::serialize(c.definition);
  EXPECT_NE(texte.find(R"("Dépôts — Note 16/20")"), std::string::npos);
  EXPECT_NE(texte.find(R"("Réf. CERT-BLV-MODULE1-2414 · Page {n} / {total}")"), std::string::npos);

  // A diploma is described from the same fields, with only its type and reference changed.
  json::object diplome = certificat;
  diplome["typeTitre"] = "diplome";
  diplome["reference"] = "DIPL-BLV-0007";
  const DescriptionTitre d = decrireTitreFormation(diplome, {});
  EXPECT_EQ(d.nomFichier, "Diplome-TAVRIN-DIPL-BLV-0007.pdf");
  EXPECT_NE(json::serialize(d.definition).find(R"("Intégralité des 5 modules métier")"), std::string::npos);
}

}  // namespace
}  // namespace tavrin

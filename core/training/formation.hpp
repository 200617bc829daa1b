#pragma once
//! The training course: the five questions of a module, the marking of an evaluation and the
//! training record it leaves, the training screen's cards, the certificate and diploma as a PDF
//! description, and the offline help built from the catalogue. Time and the reference digits are
//! given by the caller.

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! A module is passed from this mark out of 20; each right answer is worth 4.
inline constexpr int seuilFormation = 14;
inline constexpr int pointsParQuestion = 4;
inline constexpr std::size_t questionsParEvaluation = 5;

struct QuestionEvaluation {
  std::string id;
  std::string enonce;
  std::array<std::string, 3> options;  //!< always shown in this order
  int bonneIndex = 0;
};

//! The five questions of a module, in order q1 to q5.
std::vector<QuestionEvaluation> questionsEvaluation(const Module& module);

//! "CERT-BLV-MODULE1-2414": the last four digits of the instant in milliseconds.
std::string referenceCertificat(const Module& module, std::int64_t maintenantMs);
//! "DIPL-BLV-2414", made anew at each opening of the diploma.
std::string referenceDiplome(std::int64_t maintenantMs);

struct CorrectionEvaluation {
  bool complete = false;  //!< false: fewer than five answers, nothing to store
  int bonnes = 0;
  int note = 0;        //!< this attempt's mark
  json::object fiche;  //!< the training record to write (complete only)
  std::string message;
};

//! Marks the answers (one option index per question, null or absent when unanswered) against the
//! learner's stored record of the module (nullptr when none): the best mark is kept, the
//! reference fixed at the first attempt, the dates at the first pass. `apprenant` keys the record
//! (the host gives the account's id).
CorrectionEvaluation corrigerEvaluation(const Module& module, std::string_view apprenant, const json::array& reponses,
                                        const json::object* stocke, std::string_view aujourdhui,
                                        std::int64_t maintenantMs);

//! The training screen: heading, progress line, one card per module, and whether the diploma is
//! open. `fiches` are the training records (only the learner's are read: those whose
//! `apprenant_id` is `apprenantId`, or the name `apprenant` when no id is given), `nombres` the
//! number of practice records per module id. A mark that is not a whole number from 0 to 20
//! counts as no mark.
json::object vueFormation(std::string_view apprenant, const json::array& fiches, const json::object& nombres,
                          std::string_view apprenantId = {});

//! Images of the maker, as data URLs, for the certificate.
struct ImagesFabricant {
  std::string logo;
  std::string signature;
  std::string cachet;
};

//! The certificate or diploma (`TitreFormation`: typeTitre, apprenant, moduleNom, note,
//! dateReussite, dateDelivrance, reference) as the description the PDF engine draws, and its
//! file name.
struct DescriptionTitre {
  json::object definition;
  std::string nomFichier;
};
DescriptionTitre decrireTitreFormation(const json::object& titre, const ImagesFabricant& images);

//! The help topics: "Prise en main" then one topic per module, texts as parts, bold or not.
json::object sujetsAide();
//! The topic of one module (exposed for modules outside the catalogue, in tests).
json::object sujetAideModule(const Module& module);

//! The maker's constants, for the help and About screens.
json::object constantesFabricant();

}  // namespace tavrin

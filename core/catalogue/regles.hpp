#pragma once
//! The rules by which the engine reads a module definition: initial values, computed fields, key
//! figures, status colours and display keys (the amount flag is declared with the field).

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct Champ;

//! Initial values of a new record for the local date (JJ/MM/AAAA). `numero` is the reference code
//! the device handed out for it (numeros.hpp); empty, the store gives one when it saves the record.
json::object valeursInitiales(const Module& module, std::string_view aujourdhui, std::string_view numero = {});

//! The field that carries the register's reference code, or none.
const Champ* champNumero(const Module& module);

//! The code of the device that numbered a record ("B" for "DEP-26-B0007"); none for a code of
//! another shape.
std::optional<std::string> appareilDuNumero(const Module& module, const json::object& fiche);

//! True for an amount that a record's lines make needless (a ticket's one unit price): the sheet
//! and the document leave it out rather than show a price nobody typed.
bool masqueParLignes(const Module& module, const Champ& champ, const json::object& fiche);

//! A copy of the values with every computed field set, in field order.
json::object calculerChamps(const Module& module, const json::object& valeurs);

struct ValeurIndicateur {
  std::string_view libelle;
  double valeur = 0.0;
  bool estMontant = false;
};

//! Each indicator over the shown records, sample records left out unless all shown are samples.
std::vector<ValeurIndicateur> evaluerIndicateurs(const Module& module, const std::vector<const json::object*>& fiches);

//! How many terms a record brings to its module's key figures: two per figure, its `terme` and
//! its `deduit` (0 for a figure that deducts nothing).
std::size_t nombreTermes(const Module& module);

//! The terms of one record, in the order of the figures; `termes` holds nombreTermes(module).
//! A record's terms depend on that record alone: a list that keeps many records computes them once.
void termesIndicateurs(const Module& module, const json::object& fiche, std::span<double> termes);

//! The key figures of a set of records, built by adding the records' terms in the order the records
//! are shown. This is evaluerIndicateurs itself, record by record, so that every list that adds the
//! same terms in the same order finds the same numbers to the last bit. Sample records are summed
//! apart and count only while no other record has been added.
class CumulIndicateurs {
 public:
  explicit CumulIndicateurs(const Module& module);
  void ajouter(std::span<const double> termes, bool exemple);
  //! True until a record that is not a sample is added.
  bool queDesExemples() const { return !reelle_; }
  std::vector<ValeurIndicateur> valeurs() const;

 private:
  const Module& module_;
  std::vector<double> reelles_;
  std::vector<double> exemples_;
  bool reelle_ = false;
};

//! The key-figure cards as the screens get them: {libelle, valeur, estMontant, texte}, the text
//! being the amount with the currency label or the plain number.
json::array indicateursEnJson(const std::vector<ValeurIndicateur>& valeurs, std::string_view devise);

//! True when the record is a sample (its `est_exemple` is true).
bool estExemple(const json::object& fiche);

//! Colour class of a status: "vert", "orange", "rouge", "gris" or "neutre".
std::string_view couleurStatut(std::string_view statut);

//! The one text that names a record in suggestions, action sheets and confirmations.
std::string cleAffichage(const json::object& fiche);

}  // namespace tavrin

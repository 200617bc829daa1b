#pragma once
//! How fields are presented and forms laid out, from the definitions alone: short labels with
//! their hint, placeholder and tooltip, rows of weighted widths on wide windows, and pairs of
//! half-width boxes on phones.

#include "catalogue/definition.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct PresentationChamp {
  std::string libelleCourt;    //!< short label, with " ({devise})" for an amount-like field
  std::string libelleAffiche;  //!< the short label followed by " *" when the field is required
  std::string libelleComplet;
  std::string aide;
  std::string exemple;  //!< placeholder
  std::string infobulle;
  double largeurLibelle = 0;  //!< estimated width of the shown label, in em
  bool demiLargeur = false;   //!< may take half the width on a phone
};

//! The short label of a full label (without currency, without " *").
std::string libelleCourt(std::string_view libelleComplet);

//! True when the field's short label ends with the currency of the settings: the fields that read
//! as money on a form (amount-like). A rule of the labels of its own, wider than the amount flag of
//! the catalogue (estChampMontant): a computed balance ("solde") or price is money on a form even
//! where the lists do not total it.
bool libelleAvecDevise(const Champ& champ);

//! Estimated width of a label in em, by the weights of its characters.
double estimerLargeurLibelle(std::string_view libelle);

//! `indicatif`: the calling code of the business's country, shown in a phone number's example.
PresentationChamp presentationChamp(const Champ& champ, std::string_view devise, std::string_view indicatif = "+242");

enum class Profil { pleine, compacte, moderee, genereuse, etendue };
std::string_view nomProfil(Profil profil);

struct PlaceChamp {
  std::string_view cle;
  Profil profil = Profil::moderee;
  int poids = 20;
  int ligne = 0;        //!< 0-based row
  int pourcentage = 0;  //!< of the row's width
};

//! The rows of a form on windows of at least 768 pixels: fields in order, packed by weight.
std::vector<PlaceChamp> agencementFormulaire(const std::vector<const Champ*>& champs);

//! Half or full width of each field on a phone: half-width fields go in pairs.
std::vector<bool> agencementTelephone(const std::vector<const Champ*>& champs, std::string_view devise);

//! True for a telephone field (its key holds telephone, tel or whatsapp): it gets a telephone keyboard.
bool estChampTelephone(const Champ& champ);

}  // namespace tavrin

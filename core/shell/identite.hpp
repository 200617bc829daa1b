#pragma once
//! The identity of the business (name, country, currency, document mentions, signatory, images)
//! and the fixed country table.

#include "commun/json.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tavrin {

struct Pays {
  std::string_view nom;
  std::string_view code;
  std::string_view indicatif;
  std::string_view devise;          //!< ISO 4217 code
  std::string_view deviseAffichee;  //!< what users see
  std::string_view ville;           //!< where documents are signed unless the business says otherwise
};

//! The country table, in its fixed order.
std::span<const Pays> tableDesPays();

//! The row of a code; an unknown code gives the "CG" row.
const Pays& paysDuCode(std::string_view code);

//! "{nom} ({indicatif} — {deviseAffichee})", the text of a country in lists.
std::string libellePays(const Pays& pays);

//! "{nom}\nDevise : {deviseAffichee} ({devise})", the mentions a country choice writes.
std::string mentionsDuPays(const Pays& pays);

//! The settings once a country is chosen from the list: its code, its displayed currency and its
//! mentions, which replace whatever the mentions held; its city as the signature city when the
//! settings held none or the former country's; every other member is kept.
json::object choisirPays(const json::object& structure, std::string_view code);

//! The signature city of the default country, which settings and the first start begin with: it
//! reads as none given once another country is chosen.
inline constexpr std::string_view villeSignatureParDefaut = "Brazzaville";

//! The identity settings of a business that has set nothing.
json::object structureParDefaut();

//! A stored identity object merged over the defaults: stored members win and keep coming after the
//! defaults' own; anything that is not an object reads as the defaults.
json::object fusionnerStructure(const json::value* stockee);

//! Members of the identity that hold an image (a data URL), checked and shrunk by the host.
inline constexpr std::array<std::string_view, 3> membresImagesIdentite = {"logoDataUrl", "signatureDataUrl",
                                                                          "cachetDataUrl"};
//! Longest text of the identity: a name, a city, the several lines of the mentions.
inline constexpr std::size_t maxTexteIdentite = 2000;
//! Header lines under the name a document has room for.
inline constexpr std::size_t maxNiveauxIdentite = 10;

//! Why an identity cannot be kept, in French, or an empty text when it can: an object whose texts
//! (images apart) stay within `maxTexteIdentite` characters, whose `niveaux` is a short list of
//! such texts, and whose other members are plain values. Every document draws these members: one
//! of 5 MiB, or a structure nested thirty deep, would make each of them fail.
std::string refusStructure(const json::value& structure);

//! The country as a JSON object, for the interface.
json::object paysEnJson(const Pays& pays);

}  // namespace tavrin

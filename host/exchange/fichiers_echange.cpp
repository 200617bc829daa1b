/*
 * Writes JSON as text indented two spaces per level, and saves a text file in a folder under the
 * user's Documents. ecrireIndente recurses through objects and arrays and uses ecrireCle to write
 * each member's key. Empty containers and other scalars go through the compact serializer, but
 * doubles are written by texteNombre. enregistrerDansDocuments writes the file atomically and
 * returns the outcome together with the message the user reads.
 */
#include "exchange/fichiers_echange.hpp"

#include "commandes/fichiers.hpp"
#include "commun/fabricant.hpp"
#include "commun/fichier_atomique.hpp"
#include "commun/nombres.hpp"
#include "platform/dossiers.hpp"

#include <cmath>

namespace tavrin {

namespace {

// Two spaces per level: level 3 appends 6 spaces.
void indenter(std::string& sortie, int niveau) { sortie.append(static_cast<std::size_t>(niveau) * 2, ' '); }

}  // namespace

void ecrireCle(std::string_view cle, std::string& sortie, int niveau) {
  indenter(sortie, niveau);
  sortie += json::serialize(json::string_view(cle.data(), cle.size()));
  sortie += ": ";
}

void ecrireIndente(const json::value& valeur, std::string& sortie, int niveau) {
  // An empty object or array falls through to the compact serializer, so it stays "{}" or "[]" on
  // the key's line.
  if (valeur.is_object() && !valeur.get_object().empty()) {
    sortie += "{\n";
    bool premier = true;
    for (const auto& membre : valeur.get_object()) {
      // The separator goes before each later member, so the last member has no trailing comma.
      if (!premier) sortie += ",\n";
      premier = false;
      ecrireCle(membre.key(), sortie, niveau + 1);
      ecrireIndente(membre.value(), sortie, niveau + 1);
    }
    sortie += '\n';
    indenter(sortie, niveau);
    sortie += '}';
  } else if (valeur.is_array() && !valeur.get_array().empty()) {
    sortie += "[\n";
    bool premier = true;
    for (const json::value& element : valeur.get_array()) {
      if (!premier) sortie += ",\n";
      premier = false;
      // Array elements carry no key, so they are indented here; object members get their indent
      // from ecrireCle.
      indenter(sortie, niveau + 1);
      ecrireIndente(element, sortie, niveau + 1);
    }
    sortie += '\n';
    indenter(sortie, niveau);
    sortie += ']';
  } else if (valeur.is_double()) {
    // Numbers as the other devices write them (1250.5, never the compact writer's 1.2505E3); a
    // non-finite one has no JSON text and reads back as nothing, as a browser writes it.
    const double nombre = valeur.get_double();
    sortie += std::isfinite(nombre) ? texteNombre(nombre) : "null";
  } else {
    sortie += json::serialize(valeur);
  }
}

FichierEnregistre enregistrerDansDocuments(const std::filesystem::path& documents, std::string_view nom,
                                           std::string_view texte) {
  // Both parts of the path pass through assainirNom, each with its own default name.
  const std::filesystem::path chemin = documents / cheminDepuisUtf8(assainirNom(fabricant::produit, "TAVRIN")) /
                                       cheminDepuisUtf8(assainirNom(nom, "tavrin.json"));
  if (const Resultat<bool> ecrit = ecrireFichierAtomique(chemin, texte); !ecrit) {
    // On failure the path field stays empty; the path appears only inside the message.
    return {false, {}, "Échec d'enregistrement Windows : " + ecrit.erreur() + " (" + utf8DepuisChemin(chemin) + ")"};
  }
  const std::string complet = utf8DepuisChemin(chemin);
  return {true, complet, "Fichier enregistré dans : " + complet};
}

}  // namespace tavrin

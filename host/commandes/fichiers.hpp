#pragma once
//! The host's own commands for files, links and the device: saving a file into the user's
//! documents, opening a permitted link, reading the machine identifier.

#include "commun/resultat.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

//! One safe path segment: characters outside ASCII letters, digits, space, "_", "-" and "." become
//! "_"; white space and leading/trailing dots are removed; an empty result or one holding ".."
//! gives the fallback.
std::string assainirNom(std::string_view texte, std::string_view repli);

//! Standard Base64 with ASCII white space ignored, stopping at the first "=", left-over bits
//! dropped; nullopt on any other character.
std::optional<std::string> decoderBase64(std::string_view texte);

//! Writes the bytes under base/dossier/nom (folder and name through assainirNom), replacing a file
//! of that name through a temporary file, and opens it afterwards when asked and when it is a
//! kind of file the application writes (.pdf, .csv, .json). Returns the full path.
Resultat<std::string> enregistrerOctetsLocal(const std::filesystem::path& base, std::string_view dossierApp,
                                             std::string_view nomFichier, std::string_view octets, bool ouvrirApres);

//! enregistrerOctetsLocal of the bytes a page sends in Base64.
Resultat<std::string> enregistrerFichierLocal(const std::filesystem::path& base, std::string_view dossierApp,
                                              std::string_view nomFichier, std::string_view contenuBase64,
                                              bool ouvrirApres);

//! The only links the host opens: WhatsApp's click-to-chat address.
inline constexpr std::string_view prefixeLienAutorise = "https://wa.me/";

//! Opens a click-to-chat link in the default browser; any other link, or one with a character
//! outside the URL set, is refused.
Resultat<bool> ouvrirUrlExterne(std::string_view url);

//! Opens, in the system's file manager, the folder where enregistrerOctetsLocal puts the files of
//! `dossierApp` (the same name rules): the person finds there what was just saved.
Resultat<bool> ouvrirDossierDocuments(const std::filesystem::path& base, std::string_view dossierApp);

//! The machine identifier, or "POSTE-LOCAL-FALLBACK" when it cannot be read.
std::string lireSourceAppareil();

}  // namespace tavrin

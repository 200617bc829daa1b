// The interface's files served to the phones, the start page marked for a secondary device.
#include "lan/routes_interne.hpp"

#include "commun/texte.hpp"

#include <fstream>
#include <sstream>

namespace tavrin::lan::route {

namespace {

// Leading slashes are dropped, then the in-memory source is asked before the dist folder; the MIME
// type comes from the requested path alone, so either source answers with the same type.
std::optional<Reponse> fichier(std::string_view chemin, const FichiersInterface& fichiers) {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  // Any "..", even inside a name such as "a..b.js", turns the request away before either source is
  // asked.
  if (chemin.find("..") != std::string_view::npos) return std::nullopt;
  const std::string type(http::typeMime(chemin));
  if (fichiers.actif) {
    if (std::optional<std::string> contenu = fichiers.actif("/" + std::string(chemin))) {
      return Reponse{200, type, std::move(*contenu), {}};
    }
  }
  if (fichiers.dossierDist) {
    if (std::optional<std::string> contenu = lireSousDossier(*fichiers.dossierDist, chemin)) {
      return Reponse{200, type, std::move(*contenu), {}};
    }
  }
  return std::nullopt;
}

Reponse pageDeDemarrage(const FichiersInterface& fichiers) {
  const std::optional<Reponse> page = fichier("index.html", fichiers);
  if (!page) return enTexte(404, "index.html introuvable");
  // The page is sent as HTML with the marker added, whichever source supplied it.
  return {200, "text/html; charset=utf-8", insererMarqueur(page->corps), {}};
}

}  // namespace

Reponse statique(const Requete& requete, const FichiersInterface& fichiers) {
  const std::string& chemin = requete.chemin;
  if (chemin == "/" || chemin == "/rejoindre-equipe" || chemin.rfind("/rejoindre-equipe/", 0) == 0) {
    return pageDeDemarrage(fichiers);
  }
  // The last segment decides: "/commandes/12" has no dot and gets the start page, while
  // "/assets/app.js" is looked up as a file and is a 404 when neither source has it.
  const std::string_view dernier = std::string_view(chemin).substr(chemin.rfind('/') + 1);
  if (dernier.find('.') == std::string_view::npos) return pageDeDemarrage(fichiers);
  std::optional<Reponse> trouve = fichier(chemin, fichiers);
  return trouve ? std::move(*trouve) : enTexte(404, "Not Found");
}

}  // namespace tavrin::lan::route

namespace tavrin::lan {

constexpr std::string_view marqueur = R"(<meta name="tavrin-wifi-host" content="1" />)";

std::string insererMarqueur(std::string_view page) {
  std::string texte = versUtf8(versCodePoints(page));  // invalid sequences replaced
  constexpr std::string_view fin = "</head>";
  // A page without "</head>" gets the marker in front; otherwise the marker goes before each
  // "</head>", not only the first.
  if (texte.find(fin) == std::string::npos) return std::string(marqueur) + texte;
  std::string resultat;
  std::size_t debut = 0;
  for (std::size_t trouve; (trouve = texte.find(fin, debut)) != std::string::npos; debut = trouve + fin.size()) {
    resultat.append(texte, debut, trouve - debut);
    resultat += marqueur;
    resultat += fin;
  }
  resultat.append(texte, debut);
  return resultat;
}

std::optional<std::string> lireSousDossier(const std::filesystem::path& dossier, std::string_view relatif) {
  namespace fs = std::filesystem;
  const fs::path demande(std::u8string(relatif.begin(), relatif.end()));
  // A rooted path is refused before joining, since joining an absolute path onto racine would
  // discard racine.
  if (demande.is_absolute() || demande.has_root_name() || demande.has_root_directory()) return std::nullopt;
  std::error_code erreur;
  const fs::path racine = fs::canonical(dossier, erreur);
  if (erreur) return std::nullopt;
  const fs::path cible = fs::canonical(racine / demande, erreur);
  // canonical fails for a missing target, so an absent file yields nothing, as a directory does.
  if (erreur || !fs::is_regular_file(cible, erreur)) return std::nullopt;
  const fs::path interieur = cible.lexically_relative(racine);
  // Both paths are canonical with links resolved, so a target outside the folder begins with "..";
  // an empty result means no relative path exists.
  if (interieur.empty() || *interieur.begin() == "..") return std::nullopt;
  std::ifstream entree(cible, std::ios::binary);
  if (!entree) return std::nullopt;
  std::ostringstream contenu;
  contenu << entree.rdbuf();
  return contenu.str();
}

}  // namespace tavrin::lan

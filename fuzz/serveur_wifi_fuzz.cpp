// Arbitrary bytes as one connection to the LAN server: parser and routes over a shop's state,
// with a signed-in session whose token the corpus knows. Nothing may crash, every answer must be
// well formed, and the state must stay consistent: every queued change is among the applied ones,
// and no session loses the digest it is matched by.

#include "actifs/table.hpp"
#include "commun/crypto.hpp"
#include "lan/boutique.hpp"
#include "lan/routes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::int64_t maintenant = 1'797'120'000'000;

class HorlogeFixe final : public tavrin::Environnement {
 public:
  std::int64_t maintenantMs() override { return maintenant; }
  std::string nouvelUuid() override { return "00000000-0000-4000-8000-000000000001"; }
};

void verifierReponse(std::string_view reponse) {
  if (reponse.empty()) return;
  if (reponse.rfind("HTTP/1.1 ", 0) != 0) std::abort();
  const std::size_t fin = reponse.find("\r\n\r\n");
  const std::size_t longueur = reponse.find("Content-Length: ");
  if (fin == std::string_view::npos || longueur == std::string_view::npos) std::abort();
  if (std::stoull(std::string(reponse.substr(longueur + 16))) != reponse.size() - fin - 4) std::abort();
}

void verifierEtat(const tavrin::lan::EtatWifi& etat) {
  for (const tavrin::lan::Changement& changement : etat.mutations) {
    const auto op = changement.enregistrement.at("op_uuid").as_string();
    if (!tavrin::lan::dejaAppliquee(etat, op) && etat.applied_op_uuids.size() < tavrin::lan::maxOpAppliquees) {
      std::abort();
    }
  }
  for (const tavrin::json::object& session : etat.sessions) {
    if (!session.contains("jeton_sha256")) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static HorlogeFixe horloge;
  static const tavrin::lan::FichiersInterface fichiers{[](std::string_view c) { return tavrin::actifs::lire(c); }, {}};
  static const std::string empreinte = tavrin::sha256Hex("jeton-fuzz");
  tavrin::lan::WifiRuntime runtime(horloge, std::nullopt);
  tavrin::lan::appliquerSnapshot(runtime.etat, tavrin::test::snapshotBoutique(maintenant));
  runtime.etat.sessions.push_back({{"compte_id", "c1"},
                                   {"identifiant", "Moussa"},
                                   {"role", "gestionnaire"},
                                   {"cree_le_ms", maintenant},
                                   {"derniere_activite_ms", maintenant},
                                   {"expire_le_ms", maintenant + tavrin::lan::dureeSessionMs},
                                   {"revoquee", false},
                                   {"jeton_sha256", empreinte}});
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  verifierReponse(tavrin::lan::repondreOctets(runtime, octets, fichiers));
  verifierEtat(runtime.etat);
  return 0;
}

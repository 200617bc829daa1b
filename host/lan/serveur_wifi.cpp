#include "lan/serveur_wifi.hpp"

#include <boost/asio.hpp>

#include <array>
#include <chrono>

namespace tavrin::lan {

namespace {

constexpr auto delaiConnexion = std::chrono::seconds(5);
// A shop's phones open a few connections each; hundreds more are someone holding them open, and
// one device holding more than a few dozen is not a phone of the shop at work.
constexpr int maxConnexionsWifi = 512;
constexpr int maxConnexionsParTelephone = 32;
// Phones signed in keep these while devices without a session hold the rest.
constexpr int connexionsReserveesAuxSessions = 128;

bool adresseUtilisable(const boost::asio::ip::address& adresse) {
  if (!adresse.is_v4()) return false;
  const auto octets = adresse.to_v4().to_bytes();
  return octets[0] != 127 && !adresse.is_unspecified() && !(octets[0] == 169 && octets[1] == 254);
}

}  // namespace

std::string adresseReseauLocal() {
  namespace asio = boost::asio;
  static constexpr std::array<std::string_view, 7> sondes = {
      "192.168.1.1", "192.168.0.1", "192.168.137.1", "192.168.43.1", "10.0.0.1", "172.16.0.1", "8.8.8.8"};
  asio::io_context contexte;
  for (const std::string_view sonde : sondes) {
    boost::system::error_code erreur;
    asio::ip::udp::socket socket(contexte);
    socket.open(asio::ip::udp::v4(), erreur);
    if (!erreur) socket.bind({asio::ip::address_v4::any(), 0}, erreur);
    if (!erreur) socket.connect({asio::ip::make_address(sonde), 80}, erreur);
    if (erreur) continue;
    const asio::ip::udp::endpoint locale = socket.local_endpoint(erreur);
    if (!erreur && adresseUtilisable(locale.address())) return locale.address().to_string();
  }
  return "127.0.0.1";
}

ServeurWifi::ServeurWifi(std::shared_ptr<WifiRuntime> runtime, FichiersInterface fichiers)
    : runtime_(std::move(runtime)), fichiers_(std::move(fichiers)) {}

ServeurWifi::~ServeurWifi() { arreter(); }

Resultat<json::object> ServeurWifi::demarrer(std::uint16_t port, std::string_view snapshotJson) {
  std::lock_guard verrouServeur(verrou_);
  if (const std::optional<json::value> snapshot = lireJson(snapshotJson)) {
    std::lock_guard verrou(runtime_->verrou);
    if (snapshot->is_object()) appliquerSnapshot(runtime_->etat, snapshot->get_object());
    chargerEtat(*runtime_);
  }
  return ecouter(port);
}

Resultat<json::object> ServeurWifi::demarrerSurLaCopie(std::uint16_t port) {
  std::lock_guard verrouServeur(verrou_);
  if (!runtime_->serveurActif) {
    std::lock_guard verrou(runtime_->verrou);
    chargerEtat(*runtime_);
  }
  return ecouter(port);
}

Resultat<json::object> ServeurWifi::ecouter(std::uint16_t port) {
  if (runtime_->serveurActif) {
    std::lock_guard verrou(runtime_->verrou);
    return etatServeur(runtime_->etat, true, runtime_->maintenantMs());
  }
  const std::uint16_t base = port == 0 ? portDeBase : port;
  const int essais = std::min(10, 65536 - base);
  try {
    serveur_ = std::make_unique<http::Serveur>(
        "0.0.0.0", base, essais, true,
        [runtime = runtime_, fichiers = fichiers_](const http::Requete& requete) {
          if (demandeLourde(requete)) {
            return http::Decision{
                {}, false, [runtime, fichiers, requete] { return repondre(*runtime, requete, fichiers); }};
          }
          return http::Decision{repondre(*runtime, requete, fichiers)};
        },
        4, delaiConnexion,
        [runtime = runtime_](std::string_view contexte, std::string_view message) {
          runtime->noterErreur("serveur Wi-Fi " + std::string(contexte), message);
        },
        http::Limites{.connexions = maxConnexionsWifi,
                      .connexionsParAdresse = maxConnexionsParTelephone,
                      .corps = maxCorpsChangement,
                      .porteJeton =
                          [runtime = runtime_](const http::Requete& requete) {
                            // Static files and sign-ins carry no token: they never wait for the state.
                            if (requete.jeton.empty()) return false;
                            std::lock_guard verrou(runtime->verrou);
                            return jetonDeSessionActive(runtime->etat, requete.jeton, runtime->maintenantMs());
                          },
                      .reserveesAuJeton = connexionsReserveesAuxSessions,
                      // Before a session there are only a code, an identifier and hashes to send.
                      .corpsSansJeton = maxCorpsAcces,
                      // Each route's own bound: a GET sends nothing, a sign-in a few hashes.
                      .corpsPour = maxCorpsPour});
  } catch (const std::exception& e) {
    return Erreur{std::string("Impossible d'ouvrir le port Wi-Fi local : ") + e.what()};
  }
  const std::string ip = adresseReseauLocal();
  std::lock_guard verrou(runtime_->verrou);
  runtime_->etat.ip = ip;
  runtime_->etat.port = serveur_->port();
  runtime_->serveurActif = true;
  return etatServeur(runtime_->etat, true, runtime_->maintenantMs());
}

void ServeurWifi::arreter() {
  std::lock_guard verrouServeur(verrou_);
  runtime_->serveurActif = false;
  if (serveur_) serveur_->arreter();
  serveur_.reset();
  // The records written for the phones are no use until sharing starts again.
  std::lock_guard verrou(runtime_->verrou);
  runtime_->copieEcrite = {};
}

}  // namespace tavrin::lan

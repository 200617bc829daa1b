#pragma once
//! A raw HTTP client on loopback: the tests write the request bytes themselves, so that malformed
//! and hostile requests can be sent as they are.

#include <boost/asio.hpp>

#include <string>

namespace tavrin::test {

//! Sends the bytes to 127.0.0.1:port and returns everything the server wrote until it closed. A
//! `source` (another loopback address, 127.0.0.2 and on) makes the request come from another device.
inline std::string envoyerBrut(unsigned short port, const std::string& octets, const std::string& source = {}) {
  namespace asio = boost::asio;
  asio::io_context contexte;
  asio::ip::tcp::socket socket(contexte);
  if (!source.empty()) {
    socket.open(asio::ip::tcp::v4());
    socket.bind({asio::ip::make_address(source), 0});
  }
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(octets));
  std::string reponse;
  boost::system::error_code erreur;
  asio::read(socket, asio::dynamic_buffer(reponse), erreur);
  return reponse;
}

struct ReponseLue {
  int code = 0;
  std::string entetes;
  std::string corps;
};

inline ReponseLue lireReponse(const std::string& brute) {
  ReponseLue lue;
  const auto fin = brute.find("\r\n\r\n");
  if (brute.size() < 12 || fin == std::string::npos) return lue;
  lue.code = std::stoi(brute.substr(9, 3));
  lue.entetes = brute.substr(0, fin);
  lue.corps = brute.substr(fin + 4);
  return lue;
}

}  // namespace tavrin::test

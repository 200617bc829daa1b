#pragma once
//! gzip for the LAN server's larger answers: a phone on a busy shop Wi-Fi takes a snapshot of years
//! of tickets in a fraction of the bytes.

#include "http/requete.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::http {

//! Answers smaller than this go as they are: the header and the work cost more than they save.
inline constexpr std::size_t seuilCompression = 1024;

//! The gzip member of `texte`; nullopt if zlib fails.
std::optional<std::string> gzip(std::string_view texte);

//! True when the request's Accept-Encoding names gzip with a quality other than zero.
bool accepteGzip(const Requete& requete);

//! Compresses a JSON answer in place when the request accepts it and it is large enough.
void compresserSiUtile(const Requete& requete, Reponse& reponse);

}  // namespace tavrin::http

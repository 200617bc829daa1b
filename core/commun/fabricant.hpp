#pragma once
//! The maker's constants, in one place: brand, product, version, application identifier, the support WhatsApp number
//! and the web portal (both settable at build time, see core/CMakeLists.txt), the tagline, the manager who signs the
//! certificates and the city they are issued in, and where the maker's drawings live in the asset table. The training
//! certificates, the help and About screens and the team screen's messages read them from here.

#include <string_view>

namespace tavrin::fabricant {

inline constexpr std::string_view marque = "TAVRIN";
//! The product's name and version, as the build's project declares them (CMakeLists.txt).
inline constexpr std::string_view produit = TAVRIN_PRODUIT;
inline constexpr std::string_view version = TAVRIN_VERSION;
//! The application's identifier: the data folder's name, the backups' "application", the store's
//! file name and the devices' identifiers are made from it, so it never changes.
inline constexpr std::string_view identifiantPaquet = "com.tavrin.blanvello";
//! The product code in certificate and diploma references ("CERT-BLV-MODULE1-2414").
inline constexpr std::string_view codeProduit = "BLV";
//! The support WhatsApp number ("+242 06 612 45 80" unless set at build time).
std::string_view numeroSupport();
//! The maker's web portal ("https://www.tavrin-blanvello.cg" unless set at build time).
std::string_view portail();
inline constexpr std::string_view slogan = "Le linge propre, la gestion nette";
inline constexpr std::string_view manager = "Armand Kibangou-Tavrin";
inline constexpr std::string_view ville = "Brazzaville";

// The maker's drawings, as the asset table (and the page) names them.
inline constexpr std::string_view cheminLogo = "/medias/fabricant/logo-tavrin.png";
inline constexpr std::string_view cheminSignature = "/medias/fabricant/signature-manager.png";
inline constexpr std::string_view cheminCachet = "/medias/fabricant/cachet-tavrin.png";

}  // namespace tavrin::fabricant

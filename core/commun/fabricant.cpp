// The two maker's constants a reseller sets at build time; only this file sees their definitions,
// so that changing them rebuilds one file.

#include "commun/fabricant.hpp"

#ifndef TAVRIN_WHATSAPP_SUPPORT
#define TAVRIN_WHATSAPP_SUPPORT "+242 06 612 45 80"
#endif
#ifndef TAVRIN_PORTAIL
#define TAVRIN_PORTAIL "https://www.tavrin-blanvello.cg"
#endif

namespace tavrin::fabricant {

std::string_view numeroSupport() { return TAVRIN_WHATSAPP_SUPPORT; }

std::string_view portail() { return TAVRIN_PORTAIL; }

}  // namespace tavrin::fabricant

// The PDF engine as the program sees it: the fonts loaded once, one document at a time, and every
// failure turned into a refusal, a fault of the engine noted in the error log on the way. The work
// itself is in pdf/: the bounds, the images, the fonts, the lines and the layout.

#include "documents/moteur_pdf.hpp"

#include "documents/pdf/pdf_interne.hpp"

namespace tavrin::documents {

MoteurPdf::MoteurPdf() = default;

MoteurPdf::~MoteurPdf() = default;

void MoteurPdf::signalerErreursA(JournalErreurs* erreurs) { erreurs_ = erreurs; }

Resultat<std::string> MoteurPdf::rendre(const json::object& description) {
  std::lock_guard verrou(verrou_);
  return pdf::protege<std::string>(erreurs_, "Rendu d'un document", [&]() -> Resultat<std::string> {
    if (!polices_) polices_ = std::make_unique<Polices>();
    return pdf::rendre(polices_->faces, description);
  });
}

}  // namespace tavrin::documents

#pragma once
//! Dates, numbers and amounts in the French conventions every screen shares: dates typed, stored
//! and shown as JJ/MM/AAAA, whole amounts grouped by three with the currency label behind them.

#include "commun/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

//! Outcome of a date check: the ISO form when valid, else the message shown under the field.
struct VerificationDate {
  bool valide = false;
  std::string iso;
  std::string message;
};

//! Complete check of a JJ/MM/AAAA date (format, month, year 1900–2100, day of that month).
VerificationDate validerDateFr(std::string_view texte);

//! Check while typing: the day and month as soon as their digits are there, the complete check
//! once ten characters are typed.
VerificationDate validerDateEnCours(std::string_view texte, bool obligatoire);

//! Typing mask of a date box: digits regrouped as JJ/MM/AAAA, a pasted ISO date turned around.
std::string masquerDateFr(std::string_view contenu);

//! Start and end of the day, month or year segment under the caret.
struct Segment {
  int debut = 0;
  int fin = 0;
};
Segment segmentDate(int position);

//! JJ/MM/AAAA form of a text beginning with an ISO date; other texts unchanged.
std::string isoVersFr(std::string_view texte);

//! A local calendar date as JJ/MM/AAAA; the caller gives the date, the core reads no clock.
std::string aujourdhuiFr(int annee, int mois, int jour);

//! Year, month and day of a valid JJ/MM/AAAA text.
struct DateCivile {
  int annee = 0;
  int mois = 0;
  int jour = 0;
};
std::optional<DateCivile> lireDateFr(std::string_view texte);

//! Days in a month of the Gregorian calendar.
int joursDansMois(int annee, int mois);

//! An amount rounded to the unit, halves upwards, grouped by three, then the currency label.
std::string formaterMontant(const json::value& valeur, std::string_view devise = "FCFA");

//! Text of a number box: as typed while focused, else the whole part grouped by three.
std::string afficherNombreSaisi(const json::value& valeur, bool focus);

//! Value of a number box after a keystroke: a whole number (sign allowed) or the empty text.
json::value lireNombreSaisi(std::string_view contenu);

}  // namespace tavrin

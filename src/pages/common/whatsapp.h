// The "Confirmar por WhatsApp" link of an appointment: a wa.me address that
// opens WhatsApp on the receptionist's machine with the patient's number and
// a ready confirmation message. Nothing is sent by the server.
//
//   const pages::WhatsAppLink link = pages::ConfirmationLink(appointment);
//   link.href    https://wa.me/5511956671063?text=Ol%C3%A1... ("" when unusable)
//   link.reason  why there is no link ("" when there is one)
//
// The number is the patient's mobile, else the home phone, with only its
// digits: an optional 55 (country) or 0 (long-distance) in front, then the
// area code (DDD) and a 9-digit mobile number starting with 9. A landline
// (8 digits) or a number without area code gives no link, and the reason
// says which. Pure functions; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace pages {

// "55" + DDD + number of a phone as typed ("(11) 95667-1063", "+55 11 95667-1063"),
// or nothing when it is no Brazilian mobile number with area code.
std::optional<std::string> WhatsAppNumber(std::string_view phone);

struct Appointment {
  std::string clinic;   // the clinic's trade name
  std::string patient;  // the patient's name
  std::string mobile;   // the patient's mobile phone, as stored
  std::string home;     // the patient's home phone, as stored
  rtl::TDateTime day = 0;
  rtl::TDateTime time = 0;
  std::string doctor;
};

// The confirmation message (plain text, before URL encoding).
std::string ConfirmationMessage(const Appointment& a);

struct WhatsAppLink {
  std::string href;    // the wa.me address, "" when there is no usable number
  std::string reason;  // why the link is disabled, "" when it is not
};
WhatsAppLink ConfirmationLink(const Appointment& a);

// The link as the day list shows it in a row: an <a> opening WhatsApp in a
// new tab, or a greyed-out mark whose title gives the reason.
std::string WhatsAppRowHtml(const WhatsAppLink& link);

}  // namespace pages

/*
 * Reduces a stored phone to its national digits and accepts only a DDD followed by a 9-digit
 * number that starts with 9. From that it builds a wa.me link carrying the URL-escaped
 * confirmation message. When neither phone qualifies, the reason quotes the mobile if it has any
 * digits, otherwise the home phone.
 */
#include "pages/common/whatsapp.h"

#include "web/common/escape.h"

namespace pages {
namespace {

std::string Digits(std::string_view text) {
  std::string d;
  for (char c : text)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

// The digits without the country code (55) or the long-distance 0 in front.
std::string National(std::string_view phone) {
  std::string d = Digits(phone);
  // The country code is stripped only when the length shows it is there: "5511956671063" (13
  // digits) becomes "11956671063".
  if ((d.size() == 12 || d.size() == 13) && d.compare(0, 2, "55") == 0) d.erase(0, 2);
  // Next a leading 0 is removed: "011956671063" (12 digits) becomes "11956671063". An 11-digit
  // length covers a 0 in front of a 10-digit landline.
  if ((d.size() == 11 || d.size() == 12) && d[0] == '0') d.erase(0, 1);
  return d;
}

bool AreaCodeOk(const std::string& d) {
  // Neither DDD digit may be 0.
  return d.size() >= 2 && d[0] != '0' && d[1] != '0';
}

// The reason a stored phone gives no link.
std::string Unusable(std::string_view phone) {
  const std::string d = National(phone);
  if (d.empty()) return "O paciente não tem celular nem telefone cadastrado.";
  // Eight digits, or ten digits with a valid DDD, is taken as a landline.
  if (d.size() == 8 || (d.size() == 10 && AreaCodeOk(d)))
    return "O telefone " + std::string(phone) + " é fixo: o WhatsApp precisa de um celular.";
  // Nine digits starting with 9 is taken as a mobile typed without its DDD.
  if (d.size() == 9 && d[0] == '9') return "O celular " + std::string(phone) + " está sem DDD.";
  return "O telefone " + std::string(phone) + " não é um celular válido com DDD.";
}

}  // namespace

std::optional<std::string> WhatsAppNumber(std::string_view phone) {
  const std::string d = National(phone);
  // DDD (11 to 99) and a 9-digit mobile number starting with 9.
  if (d.size() != 11 || !AreaCodeOk(d) || d[2] != '9') return std::nullopt;
  // For example, "(11) 95667-1063" gives the digits 11956671063 and returns "5511956671063".
  return "55" + d;
}

std::string ConfirmationMessage(const Appointment& a) {
  std::string m = "Olá, " + a.patient + "! ";
  m += a.clinic.empty() ? std::string("Confirmamos") : "A " + a.clinic + " confirma";
  // The doctor's part is left out when no doctor is set. The date and weekday come from `day`, and
  // only the hour and minute come from `time`.
  m += " sua consulta " + std::string(a.doctor.empty() ? "" : "com " + a.doctor + " ") + "em " +
       rtl::DateToStr(a.day) + " (" + rtl::LongDayName(a.day) + "), às " +
       rtl::FormatDateTime("hh:nn", a.time) + ".";
  m += " Por favor, responda esta mensagem para confirmar ou remarcar.";
  return m;
}

WhatsAppLink ConfirmationLink(const Appointment& a) {
  std::optional<std::string> number = WhatsAppNumber(a.mobile);
  // The home phone is tried only when the mobile gives no number.
  if (!number) number = WhatsAppNumber(a.home);
  if (!number) return {std::string(), Unusable(Digits(a.mobile).empty() ? a.home : a.mobile)};
  return {"https://wa.me/" + *number + "?text=" + web::UrlComponentEscape(ConfirmationMessage(a)),
          std::string()};
}

std::string WhatsAppRowHtml(const WhatsAppLink& link) {
  if (link.href.empty())
    return "&nbsp;<span class=\"btn btn-default btn-sm disabled clinica-whatsapp\" "
           "aria-disabled=\"true\" title=\"" +
           web::HtmlEscape(link.reason) + "\"><i class=\"fa fa-whatsapp\"></i></span>";
  return "&nbsp;<a class=\"btn btn-success btn-sm clinica-whatsapp\" target=\"_blank\" "
         "rel=\"noopener noreferrer\" title=\"Confirmar por WhatsApp\" href=\"" +
         web::HtmlEscape(link.href) + "\"><i class=\"fa fa-whatsapp\"></i></a>";
}

}  // namespace pages

// Who owns the booking under way on the agenda page. One session may show
// the page in several tabs (each rendering is a page instance with its own
// token); the booking prepared in one tab must never be saved from another,
// nor saved with other values than the ones the receptionist sees. The
// booking handlers call ClaimPendingBooking when they start a booking and
// CheckPendingBooking first thing when they continue or save one. They run
// on the session's worker thread, inside its request.
#include <cmath>
#include <string>

#include "pages/agenda/uprincipal.h"
#include "pages/common/user_session.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"

namespace {

constexpr const char kOtherTab[] =
    "Esta consulta foi iniciada em outra aba do navegador. Nada foi gravado: termine a marcação "
    "na aba em que ela começou ou escolha o horário de novo nesta aba.";

constexpr const char kChanged[] =
    "A consulta em marcação não confere com a tela (médico, paciente, data ou horário). Nada "
    "foi gravado: escolha o horário na agenda de novo.";

bool SameInteger(const std::string& text, int value) {
  int parsed = 0;
  return rtl::TryStrToInt(rtl::Trim(text), parsed) && parsed == value;
}

}  // namespace

void Tfprincipal::ClaimPendingBooking() {
  booking_owner_ = WebApplication()->CurrentInstance();
  booking_follows_ = false;
}

void Tfprincipal::CheckPendingBooking() {
  TIWUserSession& s = *UserSession();
  db::TIBQuery& slot = s.QHoraAgenda;
  if (slot.State() != db::dsInsert) return;  // nothing under way: the handler says so
  if (booking_owner_ != WebApplication()->CurrentInstance()) throw rtl::Error(kOtherTab);
  // The save posts what it saves; it must be the booking prepared here.
  bool same = SameInteger(EDCODPAC->Text, slot.FieldByName("CODPACIENTE").AsInteger());
  if (same && s.QAgendamento.Active() && !s.QAgendamento.IsEmpty()) {
    same = SameInteger(EDCODMEDAG->Text, s.QAgendamento.FieldByName("CODMEDICO").AsInteger());
    rtl::TDateTime day{};
    same = same && rtl::TryStrToDate(dataag->Text, day) &&
           std::floor(static_cast<double>(day)) ==
               std::floor(static_cast<double>(s.QAgendamento.FieldByName("DATA").AsDateTime()));
  }
  rtl::TDateTime time{};
  if (same && rtl::TryStrToTime(horaag->Text, time)) {
    const double stored = static_cast<double>(slot.FieldByName("HORA").AsDateTime());
    const double shown = static_cast<double>(time);
    same = std::fabs((stored - std::floor(stored)) - (shown - std::floor(shown))) < 1.0 / 86400;
  } else {
    same = false;
  }
  if (!same) throw rtl::Error(kChanged);
}

void Tfprincipal::KeepPendingBookingInNextRendering() {
  booking_follows_ = true;
}

void Tfprincipal::PendingBookingRendered() {
  if (!booking_follows_) return;
  booking_follows_ = false;
  booking_owner_ = WebApplication()->CurrentInstance();
}

/*
 * Builds the day agenda list page and fills its rows. The constructor creates the chooser and
 * calls the builders for the row icons and the day sheet. IWAppFormCreate reads the title and the
 * doctor list, then points the chooser at the current QAgendamento. BTNMOSTRALISTA checks the
 * chooser, moves the session to that day agenda and runs IWAppFormCreate again. When the template
 * asks for GRIDAGENDA, each timed slot becomes a row; QPesquisa serves as scratch, and each use
 * closes it and rewrites its SQL.
 */
#include "pages/registry/upesqagenda.h"

#include <map>
#include <string>

#include "data/day_appointments.h"
#include "pages/common/bind.h"
#include "pages/common/clinic_name.h"
#include "pages/common/user_session.h"
#include "pages/common/whatsapp_links.h"
#include "pages/registry/registry_rows.h"
#include "rtl/error.h"
#include "rtl/strings.h"

namespace {

// This is CBMEDLISTA's last item, and it is paired with code 0 in doctor_codes_.
constexpr const char kTodosOsMedicos[] = "Todos os médicos";

// The mobile of each booked slot of a day agenda (slot code -> CELULAR), for
// the list's phone column: SPAGENDA brings the phone only.
std::map<int, std::string> DayMobiles(TIWUserSession& s, int agenda) {
  std::map<int, std::string> mobiles;
  db::TIBQuery& q = s.QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT H.CODHORAAGENDAMENTO, P.CELULAR FROM HORASAGENDAMENTO H");
  q.SQL.Add("JOIN PACIENTES P ON P.CODPACIENTE = H.CODPACIENTE");
  // The inner join skips free slots, and a mobile made only of spaces gets no entry after
  // trimming.
  q.SQL.Add("WHERE H.CODAGENDAMENTO = :CODAGENDAMENTO AND P.CELULAR IS NOT NULL");
  q.ParamByName("CODAGENDAMENTO").SetAsInteger(agenda);
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string mobile = rtl::Trim(q.FieldByName("CELULAR").AsString());
    if (!mobile.empty()) mobiles[q.FieldByName("CODHORAAGENDAMENTO").AsInteger()] = mobile;
  }
  q.Close();
  return mobiles;
}

// "3333-4444 / (11) 95667-1063": the phone and the mobile, either alone
// when the other is missing (or the same number).
std::string PhoneAndMobile(const std::string& phone, const std::string& mobile) {
  const std::string fone = rtl::Trim(phone);
  // The phone is trimmed, but the mobile is compared as given. DayMobiles has already trimmed it,
  // so a phone of " 3333-4444" and a mobile of "3333-4444" count as the same number.
  if (mobile.empty() || mobile == fone) return fone;
  return fone.empty() ? mobile : fone + " / " + mobile;
}

}  // namespace

void AbreAgendaDoDia(int CodMedico, rtl::TDateTime Dia) {
  TIWUserSession& s = *UserSession();
  // This must run before the reopen, so that the slots read belong to the new day agenda.
  s.Agendamento(CodMedico, Dia);
  // The slots follow QAgendamento through the master link while open;
  // reopening reads them as they stand now.
  s.QSpHoraAgendamento.Close();
  s.QSpHoraAgendamento.Open();
}

Tfpesqagenda::Tfpesqagenda(web::TIWApplication* AOwner) : web::TIWAppForm(AOwner) {
  TIWUserSession& s = *UserSession();

  LBEMP = pages::NewClinicNameLabel(this, "LBEMP", s);

  lbtitulo = new web::TIWLabel(this, "lbtitulo");
  lbtitulo->SetStylesOff();

  BTNVOLTAR = new web::TIWButton(this, "BTNVOLTAR");
  BTNVOLTAR->OnClick = [this](web::TObject* Sender) { BTNVOLTARClick(Sender); };

  EDDATALISTA = new web::TIWEdit(this, "EDDATALISTA");
  EDDATALISTA->Css = "form-control input-sm";
  EDDATALISTA->MaxLength = 10;
  EDDATALISTA->SetStylesOff();
  CBMEDLISTA = new web::TIWComboBox(this, "CBMEDLISTA");
  CBMEDLISTA->Css = "form-control input-sm";
  CBMEDLISTA->SetStylesOff();
  BTNMOSTRALISTA = new web::TIWButton(this, "BTNMOSTRALISTA");
  BTNMOSTRALISTA->OnClick = [this](web::TObject* Sender) { BTNMOSTRALISTAClick(Sender); };
  CriaAcoesDaLista();
  CriaFolhaDoDia();

  IWTemplateProcessorHTML1->OnUnknownTag = [this](const std::string& AName, std::string& VValue) {
    IWTemplateProcessorHTML1UnknownTag(AName, VValue);
  };
}

// The title: "Agenda " + the day + " - " + the doctor's name.
void Tfpesqagenda::IWAppFormCreate() {
  TIWUserSession& s = *UserSession();
  db::TIBQuery& agenda = s.QAgendamento;
  db::TIBQuery& p = s.QPesquisa;
  p.Close();
  p.SQL.Clear();
  p.SQL.Add("SELECT * FROM MEDICOS WHERE CODMEDICO=:CODMEDICO");
  // This reads QAgendamento's current row, so a day agenda must already be open (AbreAgendaDoDia)
  // before the page is created.
  p.ParamByName("CODMEDICO").SetAsInteger(agenda.FieldByName("CODMEDICO").AsInteger());
  p.Open();
  // An unknown doctor code gives an empty name instead of an error.
  const std::string medico = p.IsEmpty() ? std::string() : p.FieldByName("NOME").AsString();
  lbtitulo->Caption = registry::DayListTitle(agenda.FieldByName("DATA").AsString(), medico);

  // The doctors to choose from, by name; then all of them, for the sheet.
  CBMEDLISTA->Items.Clear();
  doctor_codes_.clear();
  p.Close();
  p.SQL.Clear();
  p.SQL.Add("SELECT CODMEDICO, NOME FROM MEDICOS ORDER BY NOME");
  p.Open();
  for (p.First(); !p.Eof(); p.Next()) {
    doctor_codes_.push_back(p.FieldByName("CODMEDICO").AsInteger());
    CBMEDLISTA->Items.Add(p.FieldByName("NOME").AsString());
  }
  p.Close();
  doctor_codes_.push_back(0);
  CBMEDLISTA->Items.Add(kTodosOsMedicos);
  ShowChoice();
}

void Tfpesqagenda::ShowChoice() {
  db::TIBQuery& agenda = UserSession()->QAgendamento;
  EDDATALISTA->Text = agenda.FieldByName("DATA").AsString();
  const int medico = agenda.FieldByName("CODMEDICO").AsInteger();
  // The choice is reset first, so an agenda doctor missing from the list leaves nothing chosen,
  // and ChosenDoctor then throws.
  CBMEDLISTA->ItemIndex = -1;
  for (std::size_t i = 0; i < doctor_codes_.size(); ++i)
    if (doctor_codes_[i] == medico) CBMEDLISTA->ItemIndex = static_cast<int>(i);
}

std::optional<int> Tfpesqagenda::ChosenDoctor() const {
  const int index = CBMEDLISTA->ItemIndex;
  // With three doctors, items 0-2 give their codes and item 3 gives 0. An ItemIndex of -1 or 4
  // throws, while 3 returns nothing.
  if (index < 0 || index >= static_cast<int>(doctor_codes_.size()))
    throw rtl::Error("Escolha o médico da lista.");
  const int code = doctor_codes_[static_cast<std::size_t>(index)];
  return code == 0 ? std::nullopt : std::optional<int>(code);
}

// Another day or doctor: the date must be one, the doctor one of the list.
void Tfpesqagenda::BTNMOSTRALISTAClick(web::TObject* /*Sender*/) {
  rtl::TDateTime dia{};
  // The text is trimmed before parsing, but the message quotes it as typed.
  if (!rtl::TryStrToDate(rtl::Trim(EDDATALISTA->Text), dia))
    throw rtl::Error("Data inválida: \"" + EDDATALISTA->Text +
                     "\". Digite a data como dd/mm/aaaa.");
  const std::optional<int> medico = ChosenDoctor();
  // ChosenDoctor accepts "all doctors", but the list is refused it here, because AbreAgendaDoDia
  // opens one doctor's day agenda.
  if (!medico)
    throw rtl::Error(
        "A lista mostra um médico por vez: escolha o médico. \"Todos os médicos\" vale para a "
        "folha do dia.");
  AbreAgendaDoDia(*medico, dia);
  // This redraws the title and the chooser for the new agenda; the rows follow when the template
  // is rendered.
  IWAppFormCreate();
}

void Tfpesqagenda::IWTemplateProcessorHTML1UnknownTag(const std::string& AName,
                                                      std::string& VValue) {
  // Other tags are left untouched, and a closed slot query gives an empty grid.
  if (rtl::UpperAscii(AName) != "GRIDAGENDA") return;
  db::TIBQuery& q = UserSession()->QSpHoraAgendamento;
  if (!q.Active()) return;
  // "Confirmar por WhatsApp" per booked row.
  const int agenda = UserSession()->QAgendamento.FieldByName("CODAGENDAMENTO").AsInteger();
  // Both maps are built once per render and keyed by slot code, so each row looks them up instead
  // of running a query.
  const auto whatsapp = pages::DayWhatsAppLinks(*UserSession(), agenda);
  const std::map<int, std::string> mobiles = DayMobiles(*UserSession(), agenda);
  for (q.First(); !q.Eof(); q.Next()) {
    const data::DaySlot slot = data::ReadDaySlot(q);
    if (!slot.time) continue;  // a slot without time gives no row
    const auto link = whatsapp.find(slot.code);
    // Where the appointment stands; a free slot has nothing to say.
    const bool booked = slot.patient != 0;
    // For a free slot the state, label and arrival are passed empty even if the row holds values,
    // so nothing is shown about it.
    const std::string label = booked ? data::StateLabel(slot.state) : std::string();
    const std::string arrival =
        booked && slot.arrival ? rtl::FormatDateTime("hh:nn", *slot.arrival) : std::string();
    const registry::DaySlotLife life{booked ? std::string_view(slot.state) : std::string_view(),
                                     label, arrival, slot.note};
    const auto mobile = mobiles.find(slot.code);
    // A slot with phone "3333-4444" and mobile "(11) 95667-1063" shows both numbers joined by " /
    // ".
    const std::string phones =
        PhoneAndMobile(slot.phone, mobile == mobiles.end() ? std::string() : mobile->second);
    VValue += registry::DaySlotRow(
        rtl::FormatDateTime("hh:nn", *slot.time), slot.name, phones, slot.kind, slot.plan,
        slot.code, link == whatsapp.end() ? std::string() : pages::WhatsAppRowHtml(link->second),
        &life);
  }
}

void Tfpesqagenda::BTNVOLTARClick(web::TObject* /*Sender*/) {
  Release();
}

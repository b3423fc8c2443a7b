#include "pages/common/whatsapp_links.h"

#include <string>

#include "data/UserSessionUnit.h"

namespace pages {
namespace {

// `filter`: the condition on H naming the parameter :CODIGO.
std::map<int, WhatsAppLink> Links(TIWUserSession& session, const char* filter, int code) {
  db::TIBQuery q("QWhatsApp");
  q.SetDatabase(&session.Db);
  q.SetTransaction(&session.TsPadrao);
  q.SQL.Add(std::string("SELECT H.CODHORAAGENDAMENTO, A.DATA, H.HORA, P.NOME, P.CELULAR, P.FONE, "
                        "M.NOME MEDICO"
                        " FROM HORASAGENDAMENTO H"
                        " JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO"
                        " JOIN PACIENTES P ON P.CODPACIENTE = H.CODPACIENTE"
                        " LEFT JOIN MEDICOS M ON M.CODMEDICO = A.CODMEDICO"
                        " WHERE H.HORA IS NOT NULL AND ") +
            filter);
  q.ParamByName("CODIGO").SetAsInteger(code);
  q.Open();
  std::map<int, WhatsAppLink> links;
  const std::string clinic = session.QEmpresaNOMEFANTAZIA.AsString();
  for (q.First(); !q.Eof(); q.Next()) {
    Appointment a;
    a.clinic = clinic;
    a.patient = q.FieldByName("NOME").AsString();
    a.mobile = q.FieldByName("CELULAR").AsString();
    a.home = q.FieldByName("FONE").AsString();
    a.day = q.FieldByName("DATA").AsDateTime();
    a.time = q.FieldByName("HORA").AsDateTime();
    a.doctor = q.FieldByName("MEDICO").AsString();
    links[q.FieldByName("CODHORAAGENDAMENTO").AsInteger()] = ConfirmationLink(a);
  }
  return links;
}

}  // namespace

std::map<int, WhatsAppLink> SlotWhatsAppLinks(TIWUserSession& session, int codhoraagendamento) {
  return Links(session, "H.CODHORAAGENDAMENTO = :CODIGO", codhoraagendamento);
}

std::map<int, WhatsAppLink> DayWhatsAppLinks(TIWUserSession& session, int codagendamento) {
  return Links(session, "H.CODAGENDAMENTO = :CODIGO", codagendamento);
}

}  // namespace pages

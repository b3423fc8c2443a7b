// TIWUserSession's recovery from a lost connection: attach again, rerun the
// creation steps, reopen what was open and name what was lost. Runs on the
// session's request thread (the module is locked with its session).
#include <vector>

#include "data/UserSessionUnit.h"
#include "db/error.h"

namespace {

bool UnderWay(const db::TIBQuery& q) {
  return q.State() == db::dsInsert || q.State() == db::dsEdit || q.UpdatesPending();
}

}  // namespace

std::string TIWUserSession::DescribeUnsaved() const {
  std::string text;
  auto add = [&text](const std::string& sentence) {
    if (!text.empty()) text += ' ';
    text += sentence;
  };
  if (UnderWay(QHoraAgenda)) {
    std::string s = "A consulta";
    if (DataAg.size() >= 5) s += " de " + DataAg.substr(0, 5);
    const std::string hora = QHoraAgendaHORA.AsString();
    if (hora.size() >= 5) s += " às " + hora.substr(0, 5);
    add(s + " não foi salva.");
  }
  if (UnderWay(QPaciente)) {
    const std::string nome = QPacienteNOME.AsString();
    add(nome.empty() ? "O cadastro do paciente não foi salvo."
                     : "O cadastro de " + nome + " não foi salvo.");
  }
  if (UnderWay(QMedicos)) {
    const std::string nome = QMedicosFields.NOME.AsString();
    add(nome.empty() ? "O cadastro do médico não foi salvo."
                     : "O cadastro do médico " + nome + " não foi salvo.");
  }
  if (UnderWay(QConvenios) || UnderWay(QCidades)) add("O cadastro em andamento não foi salvo.");
  return text;
}

std::string TIWUserSession::PatientName(int code) {
  db::TIBQuery q("QNomePaciente");
  q.SetDatabase(&Db);
  q.SetTransaction(&TsPadrao);
  q.SQL.Add("SELECT NOME FROM PACIENTES WHERE CODPACIENTE = :COD");
  q.ParamByName("COD").SetAsInteger(code);
  q.Open();
  return q.FieldByName("NOME").AsString();
}

std::string TIWUserSession::Reattach() {
  // In declaration order: masters (QAgendamento) open before their details.
  db::TIBQuery* const all[] = {
      &QEmpresa,    &QTipo,     &QConvenios, &Qconf,    &QAgendamento, &QSpHoraAgendamento,
      &QHoraAgenda, &QPaciente, &QCidades,   &QMedicos, &QMedAge,      &QPesquisa,
      &QRelMaster};
  std::vector<db::TIBQuery*> open;
  for (db::TIBQuery* q : all)
    if (q->Active()) open.push_back(q);
  std::string lost = DescribeUnsaved();
  const int patient = UnderWay(QHoraAgenda) && !QHoraAgendaCODPACIENTE.IsNull()
                          ? QHoraAgendaCODPACIENTE.AsInteger()
                          : 0;

  Db.Reconnect();  // throws while the database stays down: connection_lost_ stays set
  connection_lost_ = false;
  IWUserSessionBaseCreate();
  for (db::TIBQuery* q : open) {
    if (q->Active()) continue;
    try {
      q->Open();
    } catch (const db::DataSetError&) {
      // A dataset that cannot reopen on its own (a detail whose master is
      // closed) stays closed; the page reopens it when it needs it.
    }
  }
  if (patient) {
    // The booking is named by its patient too, read again on the new attachment.
    const std::string nome = PatientName(patient);
    const std::size_t end = lost.find(" não foi salva.");
    if (!nome.empty() && end != std::string::npos) lost.insert(end, " para " + nome);
  }
  if (!lost.empty())
    return lost +
           " A conexão com o banco de dados foi restabelecida: faça de novo o que não foi "
           "salvo.";
  return "";
}

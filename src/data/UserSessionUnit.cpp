// The session data module: components, creation, day agenda, age, patterns.
#include "data/UserSessionUnit.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "db/error.h"

namespace {

// The write set of a table: refresh, insert, modify and delete statements over
// the dataset's persistent (data) fields, in their order, keyed by the first.
void SetWriteSet(db::TIBUpdateSQL& up, const std::string& table, db::TIBQuery& dataset) {
  std::vector<std::string> columns;
  for (int i = 0; i < dataset.FieldCount(); ++i)
    if (dataset.Fields(i).FieldKind() == db::fkData)
      columns.push_back(dataset.Fields(i).FieldName());
  const std::string& key = columns.front();
  std::string list, values, sets;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string sep = i ? ", " : "";
    list += sep + columns[i];
    values += sep + ":" + columns[i];
    sets += sep + columns[i] + " = :" + columns[i];
  }
  up.RefreshSQL.Clear();
  up.RefreshSQL.Add("SELECT " + list + " FROM " + table);
  up.RefreshSQL.Add("WHERE " + key + " = :" + key);
  up.InsertSQL.Clear();
  up.InsertSQL.Add("INSERT INTO " + table + " (" + list + ")");
  up.InsertSQL.Add("VALUES (" + values + ")");
  up.ModifySQL.Clear();
  up.ModifySQL.Add("UPDATE " + table + " SET " + sets);
  up.ModifySQL.Add("WHERE " + key + " = :OLD_" + key);
  up.DeleteSQL.Clear();
  up.DeleteSQL.Add("DELETE FROM " + table);
  up.DeleteSQL.Add("WHERE " + key + " = :OLD_" + key);
}

void Setup(db::TIBQuery& q, db::TIBDatabase& database, db::TIBTransaction& transaction,
           std::initializer_list<const char*> lines, bool cached, db::TIBUpdateSQL* up,
           const char* generator, const char* key_field) {
  q.SetDatabase(&database);
  q.SetTransaction(&transaction);
  q.SQL.Clear();
  for (const char* line : lines) q.SQL.Add(line);
  q.CachedUpdates = cached;
  q.SetUpdateObject(up);
  if (generator) {
    q.GeneratorField.Generator = generator;
    q.GeneratorField.Field = key_field;
    q.GeneratorField.IncrementBy = 1;
  }
}

}  // namespace

data::DoctorFields::DoctorFields(db::TIBQuery& q)
    : CODMEDICO(q.AddField("CODMEDICO", db::ftInteger)),
      NOME(q.AddField("NOME", db::ftString, 50)),
      FONE(q.AddField("FONE", db::ftString, 20)),
      TIPODOC(q.AddField("TIPODOC", db::ftString, 5)),
      DOCUMENTO(q.AddField("DOCUMENTO", db::ftString, 10)),
      ESPECIALIZACAO(q.AddField("ESPECIALIZACAO", db::ftFixedChar, 2)),
      TEMPOMEDIO(q.AddField("TEMPOMEDIO", db::ftInteger)),
      VALORCONSULTA(q.AddField("VALORCONSULTA", db::ftBCD, 2)),
      CELULAR(q.AddField("CELULAR", db::ftString, 30)),
      PAGER(q.AddField("PAGER", db::ftString, 30)),
      CPF(q.AddField("CPF", db::ftFixedChar, 11)),
      RG(q.AddField("RG", db::ftString, 30)) {}

TIWUserSession::TIWUserSession(const data::Settings& settings) : settings_(settings) {
  LoadComponents(settings_.database.location, settings_.database.user, settings_.database.password);
  IWUserSessionBaseCreate();
}

TIWUserSession::TIWUserSession(const std::string& location, const std::string& user,
                               const std::string& password) {
  settings_.database = {location, user, password};
  LoadComponents(location, user, password);
  IWUserSessionBaseCreate();
}

TIWUserSession::~TIWUserSession() {
  try {
    Db.Close();
  } catch (...) {
    // The session is going away; a failing detach has nobody to tell.
  }
}

void TIWUserSession::LoadComponents(const std::string& location, const std::string& user,
                                    const std::string& password) {
  // Connection: the location is only stored here; the creation handler connects.
  Db.DatabaseName = location;
  Db.Params.Clear();
  Db.Params.Add("user_name=" + user);
  Db.Params.Add("password=" + password);
  Db.LoginPrompt = false;
  Db.SetDefaultTransaction(&TsPadrao);
  for (db::TIBTransaction* t : {&TsPadrao, &TsCadSimples}) {
    t->SetDefaultDatabase(&Db);
    t->Params.Clear();
    t->Params.Add("read_committed");
    t->Params.Add("rec_version");
    t->Params.Add("nowait");
  }

  // The days of the week the clinic works (upgrade step 005): seven '0'/'1'
  // from Sunday to Saturday, read and edited through the settings record
  // (pages/common/working_days.h).
  Qconf.AddField("DIASATENDIMENTO", db::ftFixedChar, 7);

  SetWriteSet(UpEmpresa, "EMPRESA", QEmpresa);
  SetWriteSet(UpTipo, "TIPOATENDIMENTO", QTipo);
  SetWriteSet(UpConvenios, "CONVENIOS", QConvenios);
  SetWriteSet(UpConf, "CONFIGURACOES", Qconf);
  SetWriteSet(UpAgendamento, "AGENDAMENTO", QAgendamento);
  SetWriteSet(UpHoraAgenda, "HORASAGENDAMENTO", QHoraAgenda);
  SetWriteSet(UpPaciente, "PACIENTES", QPaciente);
  SetWriteSet(UpCidades, "CIDADES", QCidades);
  SetWriteSet(UPMedicos, "MEDICOS", QMedicos);

  Setup(QEmpresa, Db, TsPadrao, {"select * from EMPRESA"}, true, &UpEmpresa, nullptr, nullptr);
  Setup(QTipo, Db, TsPadrao, {"select * from TIPOATENDIMENTO", "ORDER BY DESCRICAO"}, false,
        &UpTipo, "GEN_TIPOATENDIMENTO_ID", "CODTIPOATENDIMENTO");
  Setup(QConvenios, Db, TsCadSimples, {"select * from CONVENIOS", "ORDER BY DESCRICAO"}, true,
        &UpConvenios, "GEN_CONVENIOS_ID", "CODCONVENIO");
  Setup(Qconf, Db, TsPadrao, {"select * from CONFIGURACOES"}, true, &UpConf, "GEN_CONFIGURACOES",
        "CODCONF");
  Setup(QAgendamento, Db, TsPadrao, {"select * from AGENDAMENTO"}, true, &UpAgendamento,
        "GEN_AGENDAMENTO", "CODAGENDAMENTO");
  Setup(QSpHoraAgendamento, Db, TsPadrao,
        {"SELECT * FROM SPAGENDA(:CODAGENDAMENTO)", "ORDER BY HORA"}, true, nullptr, nullptr,
        nullptr);
  QSpHoraAgendamento.SetMasterSource(&DsAgendamento);
  Setup(QHoraAgenda, Db, TsPadrao,
        {"select * from HORASAGENDAMENTO", "WHERE CODHORAAGENDAMENTO IS NULL"}, true, &UpHoraAgenda,
        "GEN_HORASAGENDAMENTO", "CODHORAAGENDAMENTO");
  Setup(QPaciente, Db, TsPadrao, {"select * from PACIENTES", "WHERE CODPACIENTE=:CODPACIENTE"},
        true, &UpPaciente, "GEN_PACIENTES", "CODPACIENTE");
  Setup(QCidades, Db, TsCadSimples, {"select * from CIDADES", "ORDER BY NOME"}, false, &UpCidades,
        nullptr, nullptr);
  Setup(QMedicos, Db, TsPadrao, {"select * from MEDICOS"}, true, &UPMedicos, "GEN_MEDICOS_ID",
        "CODMEDICO");
  Setup(QMedAge, Db, TsPadrao, {"select * from MEDICOS", "WHERE CODMEDICO=:CODMEDICO"}, false,
        nullptr, nullptr, nullptr);
  Setup(QPesquisa, Db, TsPadrao, {}, false, nullptr, nullptr, nullptr);
  // The record sheet's statement, with the slot code bound as a parameter.
  Setup(QRelMaster, Db, TsPadrao, {}, false, nullptr, nullptr, nullptr);
  for (const std::string& line : printing::RecordSheetStatement()) QRelMaster.SQL.Add(line);

  QAgendamento.AfterPost = [this](db::TIBQuery& q) { QAgendamentoAfterPost(q); };
  QAgendamento.AfterDelete = [this](db::TIBQuery& q) { QAgendamentoAfterDelete(q); };
  QHoraAgenda.AfterPost = [this](db::TIBQuery& q) { QHoraAgendaAfterPost(q); };
  QHoraAgenda.AfterDelete = [this](db::TIBQuery& q) { QHoraAgendaAfterDelete(q); };
  QHoraAgenda.AfterInsert = [this](db::TIBQuery& q) { QHoraAgendaAfterInsert(q); };
  QPaciente.AfterPost = [this](db::TIBQuery& q) { QPacienteAfterPost(q); };
  QPaciente.AfterDelete = [this](db::TIBQuery& q) { QPacienteAfterDelete(q); };
  QPaciente.AfterInsert = [this](db::TIBQuery& q) { QPacienteAfterInsert(q); };
  QPaciente.OnCalcFields = [this](db::TIBQuery& q) { QPacienteCalcFields(q); };
  QConvenios.AfterPost = [this](db::TIBQuery& q) { QConveniosAfterPost(q); };
  QConvenios.AfterDelete = [this](db::TIBQuery& q) { QConveniosAfterDelete(q); };
  QMedicos.AfterPost = [this](db::TIBQuery& q) { QMedicosAfterPost(q); };
  QMedicos.AfterDelete = [this](db::TIBQuery& q) { QMedicosAfterDelete(q); };

  // The record sheet's report walks QRelMaster through PipeReport.
  PipeReport.CloseDataSource = true;
  Report.SetDataPipeline(&PipeReport);
}

void TIWUserSession::IWUserSessionBaseCreate() {
  // The stored name points at another machine; the location setting replaces
  // it before connecting (already in Db.DatabaseName, see LoadComponents).
  Db.Open();
  QEmpresa.Open();
  QTipo.Open();
  QConvenios.Open();
  QTipo.FetchAll();
  QConvenios.FetchAll();
  Qconf.Open();
}

void TIWUserSession::Agendamento(int CODMEDICO, rtl::TDateTime Data) {
  DataAg = rtl::DateToStr(Data);
  QAgendamento.Close();
  QAgendamento.SQL.Clear();
  QAgendamento.SQL.Add("SELECT * FROM AGENDAMENTO");
  QAgendamento.SQL.Add("WHERE CODMEDICO=:CODMEDICO");
  QAgendamento.SQL.Add("AND DATA=:DIA");
  QAgendamento.ParamByName("CODMEDICO").SetAsInteger(CODMEDICO);
  QAgendamento.ParamByName("DIA").SetAsDate(Data);

  // Another session may create the same day agenda at the same moment: the
  // unique constraint (CODMEDICO, DATA) refuses the second insert. The lookup
  // then runs again and finds the row the other session committed; while
  // that row is still uncommitted (invisible here, yet refusing our insert)
  // the lookup is repeated after short pauses, about a second in all.
  constexpr int kAttempts = 20;
  auto look_up = [this] {
    QAgendamento.Open();
    QAgendamento.Last();
    QAgendamento.First();
    QAgendamento.Last();
    return !QAgendamento.IsEmpty();
  };
  for (int attempt = 1;; ++attempt) {
    if (look_up()) return;
    if (attempt > 1) {
      QAgendamento.Close();
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
      if (look_up()) return;
    }
    try {
      QAgendamento.Edit();  // empty result: starts a new row, key from GEN_AGENDAMENTO
      QAgendamentoCODMEDICO.SetAsInteger(CODMEDICO);
      QAgendamentoDATA.SetAsDateTime(Data);
      QAgendamento.Post();  // QAgendamentoAfterPost applies the insert
      if (!TsPadrao.Active()) TsPadrao.StartTransaction();
      TsPadrao.CommitRetaining();
      return;
    } catch (const db::DatabaseError& e) {
      if (!(e.IsUniqueViolation() || e.IsLockConflict()) || attempt >= kAttempts) throw;
      QAgendamento.CancelUpdates();
      QAgendamento.Close();
    }
  }
}

int TIWUserSession::DataIdade(rtl::TDateTime DataNascimento) const {
  const double days = rtl::Date() - DataNascimento;
  return static_cast<int>(std::trunc(days / 365.25));
}

std::string TIWUserSession::TrocaEspacoporPercento(const std::string& Texto) {
  std::string result;
  result.reserve(Texto.size());
  for (char c : Texto) result += c == ' ' ? '%' : c;
  return result;
}

void TIWUserSession::QAgendamentoAfterPost(db::TIBQuery&) {
  QAgendamento.ApplyUpdates();
}
void TIWUserSession::QAgendamentoAfterDelete(db::TIBQuery&) {
  QAgendamento.ApplyUpdates();
}
void TIWUserSession::QHoraAgendaAfterPost(db::TIBQuery&) {
  QHoraAgenda.ApplyUpdates();
}
void TIWUserSession::QHoraAgendaAfterDelete(db::TIBQuery&) {
  QHoraAgenda.ApplyUpdates();
}
void TIWUserSession::QPacienteAfterPost(db::TIBQuery&) {
  QPaciente.ApplyUpdates();
}
void TIWUserSession::QPacienteAfterDelete(db::TIBQuery&) {
  QPaciente.ApplyUpdates();
}
void TIWUserSession::QConveniosAfterPost(db::TIBQuery&) {
  QConvenios.ApplyUpdates();
}
void TIWUserSession::QConveniosAfterDelete(db::TIBQuery&) {
  QConvenios.ApplyUpdates();
}
void TIWUserSession::QMedicosAfterPost(db::TIBQuery&) {
  QMedicos.ApplyUpdates();
}
void TIWUserSession::QMedicosAfterDelete(db::TIBQuery&) {
  QMedicos.ApplyUpdates();
}

void TIWUserSession::QHoraAgendaAfterInsert(db::TIBQuery&) {
  // The day agenda found or created by the last Agendamento (empty when none).
  QHoraAgendaCODAGENDAMENTO.Assign(QAgendamentoCODAGENDAMENTO);
  QHoraAgendaSITUACAO.SetAsString("MC");
  QHoraAgendaESTADO.SetAsString("marcada");
}

void TIWUserSession::QPacienteAfterInsert(db::TIBQuery&) {
  QPacienteDATACAD.SetAsDateTime(rtl::Date());
}

void TIWUserSession::QPacienteCalcFields(db::TIBQuery&) {
  if (QPacienteDATANASC.IsNull()) return;  // no birth date: the age stays empty
  QPacienteIDADE.SetAsInteger(DataIdade(QPacienteDATANASC.AsDateTime()));
}

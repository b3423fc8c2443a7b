// data/UserSessionUnit.h: TIWUserSession, the session data module.
//
// One per browser session: it owns the session's database connection (Db),
// its two transactions (TsPadrao; TsCadSimples for plans and cities), every
// shared dataset with its write set, key generator and fields, the data
// sources pages bind to, and the operations Agendamento, DataIdade and
// TrocaEspacoporPercento. The constructor connects and runs the creation
// handler (clinic record, kinds of attendance, plans, settings row); the
// destructor closes the connection (work never committed is rolled back).
//
// How page code uses this
// -----------------------
//   TIWUserSession& s = *UserSession();
//   s.DsEmpresa / s.QEmpresaNOMEFANTAZIA.AsString()      clinic name
//   s.Agendamento(codMedico, rtl::StrToDate(dataag));    find or create the day agenda
//   int dia = s.QAgendamentoCODAGENDAMENTO.AsInteger();
//   s.QHoraAgenda.Open(); s.QHoraAgenda.Append();         AfterInsert sets CODAGENDAMENTO, "MC"
//   s.QHoraAgendaHORA.SetAsString(horaag);                ... then on save:
//   s.QHoraAgenda.Post();                                 AfterPost applies the insert
//   s.TsPadrao.EnsureActive(); s.TsPadrao.CommitRetaining();   the commit step
//   s.QPesquisa: close, replace SQL, open, read FieldByName(...)  (scratch query)
//   s.QSpHoraAgendamento.Open() once: afterwards it follows QAgendamento's
//   current row (master link through DsAgendamento). Nothing here opens it.
//   s.QRelMaster holds the record-sheet statement with the parameter
//   :CODHORAAGENDAMENTO (bind the slot code as an integer); no persistent fields.
// Every field is a public member named dataset + column (QPacienteNOME), but
// the doctor queries' fields, which sit in QMedicosFields and QMedAgeFields
// (s.QMedAgeFields.NOME); see db/dataset.h for the dataset rules. The fields
// are the one list of each table's columns in the program: each write set
// (UpPaciente, ...) is built from its dataset's persistent fields, and a test
// compares them with the columns of the database made from db/schema.sql.
//
// Threads: the module belongs to one session; the web layer runs one request
// of a session at a time, so nothing here locks. The settings are handed in
// by the program (data/settings.h); nothing here reads the environment.
#pragma once

#include <string>

#include "data/report_pipeline.h"
#include "data/settings.h"
#include "db/database.h"
#include "db/datasource.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/transaction.h"
#include "db/update_sql.h"
#include "printing_layout/record_sheet_layout.h"
#include "report/report.h"
#include "rtl/datetime.h"

namespace data {

// The columns of MEDICOS as the fields of a doctor query, declared once for
// QMedicos and QMedAge (named QMedicosNOME, QMedAgeNOME, ...).
struct DoctorFields {
  explicit DoctorFields(db::TIBQuery& q);
  db::TField& CODMEDICO;
  db::TField& NOME;
  db::TField& FONE;
  db::TField& TIPODOC;
  db::TField& DOCUMENTO;
  db::TField& ESPECIALIZACAO;
  db::TField& TEMPOMEDIO;
  db::TField& VALORCONSULTA;
  db::TField& CELULAR;
  db::TField& PAGER;
  db::TField& CPF;
  db::TField& RG;
};

}  // namespace data

// The platform's session data module base: a polymorphic owner slot.
class TIWUserSessionBase {
 public:
  TIWUserSessionBase() = default;
  virtual ~TIWUserSessionBase() = default;
  TIWUserSessionBase(const TIWUserSessionBase&) = delete;
  TIWUserSessionBase& operator=(const TIWUserSessionBase&) = delete;
};

class TIWUserSession : public TIWUserSessionBase {
 public:
  // Connects with settings.database and runs the creation handler; keeps a
  // copy of the settings for the pages (Settings()).
  explicit TIWUserSession(const data::Settings& settings);
  // Connects to location with user and password, then runs the creation
  // handler; the other settings keep their defaults (tests, benchmarks).
  TIWUserSession(const std::string& location, const std::string& user, const std::string& password);
  ~TIWUserSession() override;

  // --- Connection and transactions (declared first: destroyed last) --------
  db::TIBDatabase Db{"Db"};
  db::TIBTransaction TsPadrao{"TsPadrao"};
  db::TIBTransaction TsCadSimples{"TsCadSimples"};

  // The rest of this module the pages meet is in the public sections below;
  // the write sets, the data sources no page binds and the dataset event
  // handlers are the module's own (private sections kept in declaration
  // order: members are built in that order and destroyed in reverse).
 private:
  // --- Write sets: built from each dataset's fields, used by its events ------
  db::TIBUpdateSQL UpEmpresa{"UpEmpresa"};
  db::TIBUpdateSQL UpTipo{"UpTipo"};
  db::TIBUpdateSQL UpConvenios{"UpConvenios"};
  db::TIBUpdateSQL UpConf{"UpConf"};
  db::TIBUpdateSQL UpAgendamento{"UpAgendamento"};
  db::TIBUpdateSQL UpHoraAgenda{"UpHoraAgenda"};
  db::TIBUpdateSQL UpPaciente{"UpPaciente"};
  db::TIBUpdateSQL UpCidades{"UpCidades"};
  db::TIBUpdateSQL UPMedicos{"UPMedicos"};

 public:

  // --- QEmpresa: "select * from EMPRESA" ------------------------------------
  db::TIBQuery QEmpresa{"QEmpresa"};
  db::TField& QEmpresaCODEMPRESA = QEmpresa.AddField("CODEMPRESA", db::ftInteger);
  db::TField& QEmpresaNOMEFANTAZIA = QEmpresa.AddField("NOMEFANTAZIA", db::ftString, 50);
  db::TField& QEmpresaRAZAOSOCIAL = QEmpresa.AddField("RAZAOSOCIAL", db::ftString, 50);
  db::TField& QEmpresaENDERECO = QEmpresa.AddField("ENDERECO", db::ftString, 50);
  db::TField& QEmpresaBAIRRO = QEmpresa.AddField("BAIRRO", db::ftString, 30);
  db::TField& QEmpresaCEP = QEmpresa.AddField("CEP", db::ftFixedChar, 8);
  db::TField& QEmpresaCODCIDADE = QEmpresa.AddField("CODCIDADE", db::ftInteger);
  db::TField& QEmpresaCNPJ = QEmpresa.AddField("CNPJ", db::ftFixedChar, 14);
  db::TField& QEmpresaFONE = QEmpresa.AddField("FONE", db::ftString, 20);
  db::TField& QEmpresaEMAIL = QEmpresa.AddField("EMAIL", db::ftString, 40);

  // --- QTipo: kinds of attendance, ordered by DESCRICAO ---------------------
  db::TIBQuery QTipo{"QTipo"};
  db::TField& QTipoCODTIPOATENDIMENTO = QTipo.AddField("CODTIPOATENDIMENTO", db::ftInteger);
  db::TField& QTipoDESCRICAO = QTipo.AddField("DESCRICAO", db::ftString, 30);

  // --- QConvenios: insurance plans, ordered by DESCRICAO (TsCadSimples) -----
  db::TIBQuery QConvenios{"QConvenios"};
  db::TField& QConveniosCODCONVENIO = QConvenios.AddField("CODCONVENIO", db::ftInteger);
  db::TField& QConveniosDESCRICAO = QConvenios.AddField("DESCRICAO", db::ftString, 30);

  // --- Qconf: the settings row -----------------------------------------------
  db::TIBQuery Qconf{"Qconf"};
  db::TField& QconfCODCONF = Qconf.AddField("CODCONF", db::ftInteger);
  db::TField& QconfCODMOEDA = Qconf.AddField("CODMOEDA", db::ftInteger);
  db::TField& QconfHORAINICIAL = Qconf.AddField("HORAINICIAL", db::ftTime);
  db::TField& QconfHORAFINAL = Qconf.AddField("HORAFINAL", db::ftTime);

  // --- QAgendamento: the current day agenda (set by Agendamento) -------------
  db::TIBQuery QAgendamento{"QAgendamento"};
  db::TField& QAgendamentoCODAGENDAMENTO = QAgendamento.AddField("CODAGENDAMENTO", db::ftInteger);
  db::TField& QAgendamentoCODMEDICO = QAgendamento.AddField("CODMEDICO", db::ftInteger);
  db::TField& QAgendamentoDATA = QAgendamento.AddField("DATA", db::ftDate);

  // --- QSpHoraAgendamento: SPAGENDA of QAgendamento's current row -----------
  db::TIBQuery QSpHoraAgendamento{"QSpHoraAgendamento"};
  db::TField& QSpHoraAgendamentoHORA = QSpHoraAgendamento.AddField("HORA", db::ftTime);
  db::TField& QSpHoraAgendamentoCODHORAAGENDAMENTO =
      QSpHoraAgendamento.AddField("CODHORAAGENDAMENTO", db::ftInteger);
  db::TField& QSpHoraAgendamentoCODPACIENTE =
      QSpHoraAgendamento.AddField("CODPACIENTE", db::ftInteger);
  db::TField& QSpHoraAgendamentoNOME = QSpHoraAgendamento.AddField("NOME", db::ftString, 70);
  db::TField& QSpHoraAgendamentoFONE = QSpHoraAgendamento.AddField("FONE", db::ftString, 20);
  db::TField& QSpHoraAgendamentoSITUACAO =
      QSpHoraAgendamento.AddField("SITUACAO", db::ftFixedChar, 2);
  db::TField& QSpHoraAgendamentoCONVENIO =
      QSpHoraAgendamento.AddField("CONVENIO", db::ftString, 30);
  db::TField& QSpHoraAgendamentoTIPO = QSpHoraAgendamento.AddField("TIPO", db::ftString, 30);
  db::TField& QSpHoraAgendamentoOBS = QSpHoraAgendamento.AddField("OBS", db::ftMemo);
  // Added by upgrade step 003: the state ("marcada" for rows without one) and
  // the arrival time.
  db::TField& QSpHoraAgendamentoESTADO = QSpHoraAgendamento.AddField("ESTADO", db::ftString, 12);
  db::TField& QSpHoraAgendamentoHORACHEGADA =
      QSpHoraAgendamento.AddField("HORACHEGADA", db::ftTime);

  // --- QHoraAgenda: the appointment being booked (selects no row) ------------
  db::TIBQuery QHoraAgenda{"QHoraAgenda"};
  db::TField& QHoraAgendaCODHORAAGENDAMENTO =
      QHoraAgenda.AddField("CODHORAAGENDAMENTO", db::ftInteger);
  db::TField& QHoraAgendaCODAGENDAMENTO = QHoraAgenda.AddField("CODAGENDAMENTO", db::ftInteger);
  db::TField& QHoraAgendaCODPACIENTE = QHoraAgenda.AddField("CODPACIENTE", db::ftInteger);
  db::TField& QHoraAgendaCODCONVENIO = QHoraAgenda.AddField("CODCONVENIO", db::ftInteger);
  db::TField& QHoraAgendaCODTIPOATENDIMENTO =
      QHoraAgenda.AddField("CODTIPOATENDIMENTO", db::ftInteger);
  db::TField& QHoraAgendaHORA = QHoraAgenda.AddField("HORA", db::ftTime);
  db::TField& QHoraAgendaSITUACAO = QHoraAgenda.AddField("SITUACAO", db::ftFixedChar, 2);
  db::TField& QHoraAgendaHORACHEGADA = QHoraAgenda.AddField("HORACHEGADA", db::ftTime);
  db::TField& QHoraAgendaHORAINICIO = QHoraAgenda.AddField("HORAINICIO", db::ftTime);
  db::TField& QHoraAgendaVALOR = QHoraAgenda.AddField("VALOR", db::ftBCD, 5);
  // Added by upgrade step 003 (db/upgrades/003-appointment-life.sql): the
  // observations, the state, when the consultation ended, when the state
  // last changed, and 1 for an overbooking made on purpose.
  db::TField& QHoraAgendaOBS = QHoraAgenda.AddField("OBS", db::ftMemo);
  db::TField& QHoraAgendaESTADO = QHoraAgenda.AddField("ESTADO", db::ftString, 12);
  db::TField& QHoraAgendaHORAFIM = QHoraAgenda.AddField("HORAFIM", db::ftTime);
  db::TField& QHoraAgendaESTADOEM = QHoraAgenda.AddField("ESTADOEM", db::ftDateTime);
  db::TField& QHoraAgendaENCAIXE = QHoraAgenda.AddField("ENCAIXE", db::ftSmallint);

  // --- QPaciente: the patient being registered or edited --------------------
  db::TIBQuery QPaciente{"QPaciente"};
  db::TField& QPacienteCODPACIENTE = QPaciente.AddField("CODPACIENTE", db::ftInteger);
  db::TField& QPacienteCODCIDADE = QPaciente.AddField("CODCIDADE", db::ftInteger);
  db::TField& QPacienteCODCONVENIO = QPaciente.AddField("CODCONVENIO", db::ftInteger);
  db::TField& QPacienteNOME = QPaciente.AddField("NOME", db::ftString, 50);
  db::TField& QPacienteENDERECO = QPaciente.AddField("ENDERECO", db::ftString, 70);
  db::TField& QPacienteBAIRRO = QPaciente.AddField("BAIRRO", db::ftString, 30);
  db::TField& QPacienteCEP = QPaciente.AddField("CEP", db::ftFixedChar, 8);
  db::TField& QPacienteFONE = QPaciente.AddField("FONE", db::ftString, 20);
  db::TField& QPacienteDATANASC = QPaciente.AddField("DATANASC", db::ftDate);
  db::TField& QPacienteDATACAD = QPaciente.AddField("DATACAD", db::ftDate);
  db::TField& QPacienteSEXO = QPaciente.AddField("SEXO", db::ftFixedChar, 1);
  db::TField& QPacientePROFISSAO = QPaciente.AddField("PROFISSAO", db::ftString, 40);
  db::TField& QPacienteACOMPANHANTE = QPaciente.AddField("ACOMPANHANTE", db::ftString, 50);
  db::TField& QPacienteINDICADOPOR = QPaciente.AddField("INDICADOPOR", db::ftString, 50);
  db::TField& QPacienteLOCALDETRABALHO = QPaciente.AddField("LOCALDETRABALHO", db::ftString, 40);
  db::TField& QPacienteCELULAR = QPaciente.AddField("CELULAR", db::ftString, 30);
  db::TField& QPacienteEMAIL = QPaciente.AddField("EMAIL", db::ftString, 50);
  db::TField& QPacientePAI = QPaciente.AddField("PAI", db::ftString, 70);
  db::TField& QPacienteMAE = QPaciente.AddField("MAE", db::ftString, 70);
  db::TField& QPacientePRONTUARIO = QPaciente.AddField("PRONTUARIO", db::ftString, 30);
  db::TField& QPacienteCONJUGE = QPaciente.AddField("CONJUGE", db::ftString, 70);
  db::TField& QPacienteNATURALIDADE = QPaciente.AddField("NATURALIDADE", db::ftString, 70);
  db::TField& QPacienteIDADE = QPaciente.AddCalcField("IDADE", db::ftInteger);

  // --- QCidades: cities, ordered by NOME (TsCadSimples) ----------------------
  db::TIBQuery QCidades{"QCidades"};
  db::TField& QCidadesCODCIDADE = QCidades.AddField("CODCIDADE", db::ftInteger);
  db::TField& QCidadesCODUF = QCidades.AddField("CODUF", db::ftInteger);
  db::TField& QCidadesNOME = QCidades.AddField("NOME", db::ftString, 40);

  // --- QMedicos: every doctor (doctor list page) -----------------------------
  db::TIBQuery QMedicos{"QMedicos"};
  data::DoctorFields QMedicosFields{QMedicos};

  // --- QMedAge: the doctor whose calendar is shown ---------------------------
  db::TIBQuery QMedAge{"QMedAge"};
  data::DoctorFields QMedAgeFields{QMedAge};

  // --- Scratch query and the record-sheet query (fields from the statement) --
  db::TIBQuery QPesquisa{"QPesquisa"};
  db::TIBQuery QRelMaster{"QRelMaster"};

  // --- Data sources -------------------------------------------------------------
  db::TDataSource DsEmpresa{"DsEmpresa", &QEmpresa};
  db::TDataSource DsTipo{"DsTipo", &QTipo};
  db::TDataSource DsConvenios{"DsConvenios", &QConvenios};
  db::TDataSource Dsconf{"Dsconf", &Qconf};
  db::TDataSource DsAgendamento{"DsAgendamento", &QAgendamento};
  db::TDataSource DsHoraAgenda{"DsHoraAgenda", &QHoraAgenda};
  db::TDataSource DsPaciente{"DsPaciente", &QPaciente};
  db::TDataSource DsCidades{"DsCidades", &QCidades};

 private:
  // Data sources no page binds: the day list's SPAGENDA source, the doctor
  // list's, the scratch query's and the record sheet's (PipeReport reads
  // QRelMaster directly).
  db::TDataSource DsSpHoraAgendamento{"DsSpHoraAgendamento", &QSpHoraAgendamento};
  db::TDataSource DsMedicos{"DsMedicos", &QMedicos};
  db::TDataSource DsPEsquisa{"DsPEsquisa", &QPesquisa};
  db::TDataSource DsRelMaster{"DsRelMaster", &QRelMaster};

 public:

  // --- The record sheet: the report, carrying the sheet's layout until a
  // template file is loaded, and its pipeline over DsRelMaster's query,
  // closed when the report is done. Kept for the whole session: the report
  // keeps the last loaded template and its device settings.
  data::DataSetPipeline PipeReport{QRelMaster, printing::kRecordSheetPipeline};
  report::Report Report{printing::RecordSheetLayout()};

  // The short date text (dd/mm/yyyy) of the day of the last Agendamento; empty before.
  std::string DataAg;

  // A time the day list's "+" asked to book: the agenda page, shown again,
  // opens that doctor's calendar on that day with the booking dialog for that
  // time, once (then clears it). medico 0: nothing asked.
  struct HorarioPedido {
    int medico = 0;
    rtl::TDateTime dia = 0;   // the date
    rtl::TDateTime hora = 0;  // the time of day
  };
  HorarioPedido MarcarNoHorario;

  // The settings the program read at start (application folder, printing
  // program, ...), as handed to the constructor.
  const data::Settings& Settings() const { return settings_; }

  // --- Operations ---------------------------------------------------------------
  // Makes the day agenda of doctor CODMEDICO for day Data the current row of
  // QAgendamento, creating and committing it (TsPadrao) when none exists,
  // and sets DataAg. When another session creates the same day agenda at the
  // same moment, the unique constraint refuses the second row and this reads
  // the row the other session committed: one row exists afterwards.
  void Agendamento(int CODMEDICO, rtl::TDateTime Data);
  // Whole years from DataNascimento to today: days / 365.25, truncated toward zero.
  int DataIdade(rtl::TDateTime DataNascimento) const;
  // Texto with every blank (code 32) replaced by "%".
  static std::string TrocaEspacoporPercento(const std::string& Texto);

 private:
  // --- Event handlers (wired to the datasets by the constructor) ----------------
  void QAgendamentoAfterPost(db::TIBQuery& DataSet);
  void QAgendamentoAfterDelete(db::TIBQuery& DataSet);
  void QHoraAgendaAfterPost(db::TIBQuery& DataSet);
  void QHoraAgendaAfterDelete(db::TIBQuery& DataSet);
  void QPacienteAfterPost(db::TIBQuery& DataSet);
  void QPacienteAfterDelete(db::TIBQuery& DataSet);
  void QConveniosAfterPost(db::TIBQuery& DataSet);
  void QConveniosAfterDelete(db::TIBQuery& DataSet);
  void QMedicosAfterPost(db::TIBQuery& DataSet);
  void QMedicosAfterDelete(db::TIBQuery& DataSet);
  void QHoraAgendaAfterInsert(db::TIBQuery& DataSet);
  void QPacienteAfterInsert(db::TIBQuery& DataSet);
  void QPacienteCalcFields(db::TIBQuery& DataSet);
  // Creation: connect, open QEmpresa, QTipo, QConvenios, fetch both lists, open Qconf.
  void IWUserSessionBaseCreate();

 public:
  // --- A connection that heals (data/reattach.cpp) --------------------------------
  // The request that ran found the connection gone (a connection-level
  // error, db/outage.h): the next one attaches again.
  void ConnectionLost() { connection_lost_ = true; }
  bool NeedsReattach() const { return connection_lost_; }
  // Drops the dead attachment, attaches again, reruns the creation steps and
  // reopens the datasets that were open (same statements and parameters).
  // Returns what was under way and is now lost, as sentences for the user
  // ("A consulta de 15/12 às 10:30 não foi salva."), or "". While the
  // database stays unreachable it throws DatabaseError and the next request
  // tries again.
  std::string Reattach();

 private:
  data::Settings settings_;
  bool connection_lost_ = false;  // see ConnectionLost(); the session's thread only
  std::string DescribeUnsaved() const;
  std::string PatientName(int code);
  void LoadComponents(const std::string& location, const std::string& user,
                      const std::string& password);
};

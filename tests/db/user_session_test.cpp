// The session data module on a real embedded database: creation, the day
// agenda (including two sessions racing for it), default values, ages, the
// search pattern, the plan list, lock conflicts and schema drift.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <barrier>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/settings.h"
#include "data/time_slot.h"
#include "data/UserSessionUnit.h"
#include "db/database.h"
#include "db/transaction.h"
#include "db/error.h"
#include "db/field.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "test_database.h"

namespace {

// Each session gets the path and credentials of the test database, so two sessions in one test
// behave as two users on the same file.
std::unique_ptr<TIWUserSession> NewSession(const testdb::TestDatabase& t) {
  return std::make_unique<TIWUserSession>(t.Path(), t.User(), t.Password());
}

// SetUp builds a fresh small-fixture database and one session on it for every test, so no test
// sees another's rows. Members are destroyed in reverse order, so the session goes before the
// database folder is removed.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = std::make_unique<testdb::TestDatabase>();
    s_ = NewSession(*database_);
  }
  std::unique_ptr<testdb::TestDatabase> database_;
  std::unique_ptr<TIWUserSession> s_;
};

// This is the date of the fixture's only AGENDAMENTO row.
const rtl::TDateTime kDay = rtl::EncodeDate(2030, 1, 15);  // doctor 1 has a day agenda (code 1)

}  // namespace

// Creation connects, starts both transactions and opens the company, kind, plan and settings
// datasets, while every per-screen query stays closed. AsStringAt counts rows from 1: the plans
// sorted by description are AMIL, PARTICULAR and UNIMED, so row 1 is AMIL.
TEST_F(SessionTest, CreationOpensTheFirstDatasets) {
  TIWUserSession& s = *s_;
  EXPECT_TRUE(s.Db.Connected());
  EXPECT_TRUE(s.TsPadrao.Active());
  EXPECT_TRUE(s.TsCadSimples.Active());
  EXPECT_EQ(s.QEmpresaNOMEFANTAZIA.AsString(), "CLÍNICA TESTE");
  EXPECT_EQ(s.QEmpresaCEP.AsString(), "01310200");
  ASSERT_EQ(s.QTipo.RecordCount(), 2);
  EXPECT_EQ(s.QTipoDESCRICAO.AsStringAt(1), "CONSULTA");
  ASSERT_EQ(s.QConvenios.RecordCount(), 3);
  EXPECT_EQ(s.QConveniosDESCRICAO.AsStringAt(1), "AMIL");  // ordered by DESCRICAO
  EXPECT_EQ(s.QconfHORAINICIAL.AsString(), "08:00:00");
  EXPECT_EQ(s.QconfHORAFINAL.AsString(), "18:00:00");
  for (db::TIBQuery* q : {&s.QAgendamento, &s.QSpHoraAgendamento, &s.QHoraAgenda, &s.QPaciente,
                          &s.QCidades, &s.QMedicos, &s.QMedAge, &s.QPesquisa, &s.QRelMaster})
    EXPECT_FALSE(q->Active()) << q->Name;
  EXPECT_EQ(s.DataAg, "");
  EXPECT_EQ(s.QPacienteNOME.Name(), "QPacienteNOME");
  EXPECT_EQ(s.DsAgendamento.DataSet(), &s.QAgendamento);
  EXPECT_EQ(s.QSpHoraAgendamento.MasterSource(), &s.DsAgendamento);
  EXPECT_EQ(s.QConvenios.Transaction(), &s.TsCadSimples);
  EXPECT_EQ(s.QCidades.Transaction(), &s.TsCadSimples);
  EXPECT_EQ(s.QHoraAgenda.Transaction(), &s.TsPadrao);
}

// GEN_ID with an increment of 0 reads the generator without moving it. An equal value before and
// after shows that finding the existing day agenda drew no code.
TEST_F(SessionTest, AgendamentoOnAnExistingDayAgendaWritesNothing) {
  TIWUserSession& s = *s_;
  const int64_t generator =
      database_->Scalar("SELECT GEN_ID(GEN_AGENDAMENTO, 0) FROM RDB$DATABASE");
  s.Agendamento(1, kDay);
  // DataAg holds the chosen day as dd/mm/yyyy text.
  EXPECT_EQ(s.DataAg, "15/01/2030");
  EXPECT_EQ(s.QAgendamento.State(), db::dsBrowse);
  EXPECT_EQ(s.QAgendamentoCODAGENDAMENTO.AsInteger(), 1);
  EXPECT_EQ(s.QAgendamentoDATA.AsString(), "15/01/2030");
  EXPECT_FALSE(s.QAgendamento.UpdatesPending());
  EXPECT_EQ(database_->Scalar("SELECT GEN_ID(GEN_AGENDAMENTO, 0) FROM RDB$DATABASE"), generator);
  EXPECT_EQ(database_->Scalar("SELECT COUNT(*) FROM AGENDAMENTO"), 1);
  EXPECT_EQ(s.QAgendamento.SQL.Text(),
            "SELECT * FROM AGENDAMENTO\nWHERE CODMEDICO=:CODMEDICO\nAND DATA=:DIA");
}

// The new day agenda takes the generator's next value, 2 (the fixture leaves it at 1), and is
// committed before Agendamento returns, which the separate connection behind Scalar proves. The
// repeat call must find that row, leaving two rows and the generator still at 2.
TEST_F(SessionTest, AgendamentoOnANewDayInsertsOneRowAndCommits) {
  TIWUserSession& s = *s_;
  const rtl::TDateTime day = rtl::EncodeDate(2030, 2, 1) + rtl::EncodeTime(0, 0, 0);
  s.Agendamento(2, day);
  EXPECT_EQ(s.DataAg, "01/02/2030");
  EXPECT_EQ(s.QAgendamentoCODAGENDAMENTO.AsInteger(), 2);  // next value of GEN_AGENDAMENTO
  EXPECT_EQ(s.QAgendamentoCODMEDICO.AsInteger(), 2);
  EXPECT_FALSE(s.QAgendamento.UpdatesPending());
  // Committed at once: another connection sees it.
  EXPECT_EQ(database_->Scalar(
                "SELECT COUNT(*) FROM AGENDAMENTO WHERE CODMEDICO = 2 AND DATA = '2030-02-01'"),
            1);
  EXPECT_EQ(database_->Scalar("SELECT CODAGENDAMENTO FROM AGENDAMENTO WHERE CODMEDICO = 2"), 2);
  // A second call finds it and writes nothing more.
  s.Agendamento(2, day);
  EXPECT_EQ(s.QAgendamentoCODAGENDAMENTO.AsInteger(), 2);
  EXPECT_EQ(database_->Scalar("SELECT COUNT(*) FROM AGENDAMENTO"), 2);
  EXPECT_EQ(database_->Scalar("SELECT GEN_ID(GEN_AGENDAMENTO, 0) FROM RDB$DATABASE"), 2);
}

// Both threads meet at the barrier before each day, so every one of the twelve days is asked for
// by both sessions at nearly the same moment. Each thread writes only its own slots of keys and
// errors, and both are joined before those arrays are read. The grouping query checks that no
// doctor and date pair has more than one row.
TEST_F(SessionTest, TwoSessionsRacingForTheSameDayAgendaEndWithOneRow) {
  auto other = NewSession(*database_);
  constexpr int kDays = 12;
  std::barrier sync(2);
  int keys[2][kDays] = {};
  std::string errors[2];
  auto run = [&](TIWUserSession& s, int who) {
    for (int d = 0; d < kDays; ++d) {
      sync.arrive_and_wait();
      try {
        s.Agendamento(1, rtl::EncodeDate(2031, 3, 1) + d);
        keys[who][d] = s.QAgendamentoCODAGENDAMENTO.AsInteger();
      } catch (const std::exception& e) {
        errors[who] += e.what();
      }
    }
  };
  std::thread t1(run, std::ref(*s_), 0);
  std::thread t2(run, std::ref(*other), 1);
  t1.join();
  t2.join();
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  for (int d = 0; d < kDays; ++d) {
    EXPECT_NE(keys[0][d], 0);
    EXPECT_EQ(keys[0][d], keys[1][d]) << "day " << d;  // both on the one row
  }
  EXPECT_EQ(database_->Scalar("SELECT COUNT(*) FROM AGENDAMENTO WHERE DATA >= '2031-03-01'"),
            kDays);
  EXPECT_EQ(database_->Scalar(
                "SELECT MAX(C) FROM (SELECT COUNT(*) C FROM AGENDAMENTO GROUP BY CODMEDICO, DATA)"),
            1);
}

// B looks the day agenda up, finds nothing, and before it inserts, A creates
// and commits the same day agenda: B's insert meets the unique constraint and
// B reads A's row instead.
TEST_F(SessionTest, AgendamentoRecoversFromAUniqueViolation) {
  TIWUserSession& a = *s_;
  auto b = NewSession(*database_);
  const rtl::TDateTime day = rtl::EncodeDate(2032, 5, 3);
  bool interleaved = false;
  // The hook fires when B's lookup query has opened. On the first empty result it makes A create
  // and commit the row, so B's following insert meets the unique violation. The flag keeps it from
  // acting on any later open.
  b->QAgendamento.AfterOpen = [&](db::TIBQuery& q) {
    if (interleaved || !q.IsEmpty()) return;
    interleaved = true;
    a.Agendamento(1, day);
  };
  b->Agendamento(1, day);
  EXPECT_TRUE(interleaved);
  // B ends on A's key with one row for the day, so B took A's row rather than keeping a second
  // one.
  EXPECT_EQ(b->QAgendamentoCODAGENDAMENTO.AsInteger(), a.QAgendamentoCODAGENDAMENTO.AsInteger());
  EXPECT_FALSE(b->QAgendamento.UpdatesPending());
  EXPECT_EQ(b->DataAg, "03/05/2032");
  EXPECT_EQ(database_->Scalar("SELECT COUNT(*) FROM AGENDAMENTO WHERE DATA = '2032-05-03'"), 1);
}

// The same, while A's row is not yet committed: B's insert conflicts at once
// (no-wait transactions), B tries again and finds the row once A commits.
TEST_F(SessionTest, AgendamentoWaitsOutAnUncommittedTwin) {
  auto b = NewSession(*database_);
  const rtl::TDateTime day = rtl::EncodeDate(2032, 5, 4);
  db::TIBDatabase otherDb("Other");
  db::TIBTransaction otherTr("OtherTr");
  otherDb.DatabaseName = database_->Path();
  otherDb.Params.Add("user_name=" + database_->User());
  otherDb.Params.Add("password=" + database_->Password());
  otherTr.SetDefaultDatabase(&otherDb);
  // The other connection's transaction is read_committed, rec_version and nowait. Its insert for
  // the same doctor and day stays uncommitted until the thread commits 60 ms later, so B's insert
  // meets an uncommitted twin.
  otherTr.Params.Add("read_committed");
  otherTr.Params.Add("rec_version");
  otherTr.Params.Add("nowait");
  otherDb.Open();
  std::thread committer;
  bool interleaved = false;
  // The hook runs inside B's Agendamento, so the committer starts from there and B keeps going
  // while the commit is still about 60 ms away.
  b->QAgendamento.AfterOpen = [&](db::TIBQuery& q) {
    if (interleaved || !q.IsEmpty()) return;
    interleaved = true;
    otherDb.ExecuteImmediate(
        "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) VALUES (500, 1, '2032-05-04')",
        &otherTr);
    committer = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      otherTr.Commit();
    });
  };
  // Join joins the committer on every way out, including an exception from Agendamento, since
  // destroying a joinable std::thread calls std::terminate. Declared after the thread, it is
  // destroyed first.
  struct Join {
    std::thread& t;
    ~Join() {
      if (t.joinable()) t.join();
    }
  } join{committer};
  b->Agendamento(1, day);
  committer.join();
  EXPECT_TRUE(interleaved);
  // Code 500 is the one the other connection inserted, so B ended on that row and not on one of
  // its own.
  EXPECT_EQ(b->QAgendamentoCODAGENDAMENTO.AsInteger(), 500);
  EXPECT_EQ(database_->Scalar("SELECT COUNT(*) FROM AGENDAMENTO WHERE DATA = '2032-05-04'"), 1);
}

TEST_F(SessionTest, NewAppointmentCarriesTheDayAgendaAndMC) {
  TIWUserSession& s = *s_;
  s.Agendamento(1, kDay);
  s.QHoraAgenda.Open();
  EXPECT_TRUE(s.QHoraAgenda.IsEmpty());
  s.QHoraAgenda.Append();
  EXPECT_EQ(s.QHoraAgenda.State(), db::dsInsert);
  // Append fills the code from GEN_HORASAGENDAMENTO (2 in the fixture, so 3), the current day
  // agenda's code and the situation "MC".
  EXPECT_EQ(s.QHoraAgendaCODHORAAGENDAMENTO.AsInteger(), 3);  // from GEN_HORASAGENDAMENTO
  EXPECT_EQ(s.QHoraAgendaCODAGENDAMENTO.AsInteger(), 1);
  EXPECT_EQ(s.QHoraAgendaSITUACAO.AsString(), "MC");
  EXPECT_TRUE(s.QHoraAgenda.Modified());  // the defaults count as changes
  s.QHoraAgendaHORA.SetAsString("08:30");
  s.QHoraAgendaCODPACIENTE.SetAsString("3");
  s.QPesquisa.SQL.Add("SELECT * FROM MEDICOS WHERE CODMEDICO=2");
  s.QPesquisa.Open();
  // Assign copies the value of another dataset's current field: doctor 2's price 150.50, kind 1
  // (CONSULTA) and the first plan by description, AMIL with code 2. The display text drops
  // trailing zeros, so VALOR shows "150,5".
  s.QHoraAgendaVALOR.Assign(s.QPesquisa.FieldByName("VALORCONSULTA"));
  s.QHoraAgendaCODTIPOATENDIMENTO.Assign(s.QTipoCODTIPOATENDIMENTO);
  s.QHoraAgendaCODCONVENIO.Assign(s.QConveniosCODCONVENIO);
  EXPECT_EQ(s.QHoraAgendaVALOR.AsString(), "150,5");
  s.QHoraAgenda.Post();  // the after-post handler applies it
  EXPECT_FALSE(s.QHoraAgenda.UpdatesPending());
  // The transaction is started only when it is not active. CommitRetaining then makes the posted
  // row visible to the separate connection used by Text.
  if (!s.TsPadrao.Active()) s.TsPadrao.StartTransaction();
  s.TsPadrao.CommitRetaining();
  // The expected text is the database's own casting of each column: the time with four decimal
  // places and VALOR with five.
  EXPECT_EQ(database_->Text(
                "SELECT SITUACAO || '/' || HORA || '/' || VALOR || '/' || CODCONVENIO || '/' || "
                "CODTIPOATENDIMENTO FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 3"),
            "MC/08:30:00.0000/150.50000/2/1");
  // The day agenda list follows QAgendamento once it is open.
  s.QSpHoraAgendamento.Open();
  // Three rows are listed: the two fixture slots and the new one. The current row after opening is
  // the 08:30 slot with patient 3's name, earlier than the fixture's 09:00 and 10:00.
  ASSERT_EQ(s.QSpHoraAgendamento.RecordCount(), 3);
  EXPECT_EQ(s.QSpHoraAgendamentoHORA.AsString(), "08:30:00");
  EXPECT_EQ(s.QSpHoraAgendamentoNOME.AsString(), "ANA SOUZA");
  // Moving to another doctor's day refreshes the detail list through its master source, to none
  // for a new day agenda, and going back shows the three rows again.
  s.Agendamento(2, kDay + 1);  // new, empty day agenda
  EXPECT_EQ(s.QSpHoraAgendamento.RecordCount(), 0);
  s.Agendamento(1, kDay);
  EXPECT_EQ(s.QSpHoraAgendamento.RecordCount(), 3);
}

// A slot read by its code: its day agenda's doctor and date beside the row;
// an empty state is booked; no row for an unknown code.
TEST_F(SessionTest, ReadSlotByItsCode) {
  TIWUserSession& s = *s_;
  database_->Exec("UPDATE HORASAGENDAMENTO SET ESTADO = 'chegou' WHERE CODHORAAGENDAMENTO = 1");
  database_->Exec("UPDATE HORASAGENDAMENTO SET ESTADO = NULL WHERE CODHORAAGENDAMENTO = 2");
  database_->Exec(
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, ESTADO) "
      "VALUES (3, 1, 3, 'desmarcada')");
  // Each case is a slot code with its expected patient (0 for none), time and state. Slot 2's NULL
  // state reads as "marcada", and slot 3 has no time.
  struct Case {
    int code, patient;
    const char* time;  // "" for none
    const char* state;
  } cases[] = {{1, 1, "09:00", "chegou"}, {2, 0, "10:00", "marcada"}, {3, 3, "", "desmarcada"}};
  for (const Case& c : cases) {
    // Every found slot carries its day agenda's doctor and date, 15/01/2030 for all three, and an
    // unknown code such as 999 gives an empty optional.
    const std::optional<data::SlotRow> slot = data::ReadSlot(s.Db, s.TsPadrao, c.code);
    ASSERT_TRUE(slot) << c.code;
    EXPECT_EQ(slot->code, c.code);
    EXPECT_EQ(slot->day_agenda, 1) << c.code;
    EXPECT_EQ(slot->doctor, 1) << c.code;
    ASSERT_TRUE(slot->date) << c.code;
    EXPECT_EQ(*slot->date, kDay) << c.code;
    EXPECT_EQ(slot->time ? rtl::FormatDateTime("hh:nn", *slot->time) : "", c.time) << c.code;
    EXPECT_EQ(slot->patient, c.patient) << c.code;
    EXPECT_EQ(slot->state, c.state) << c.code;
  }
  EXPECT_FALSE(data::ReadSlot(s.Db, s.TsPadrao, 999));
}

// The age is the day count divided by 365.25 with the fraction dropped toward zero: 365 days is
// 0.9993 and gives 0, 366 days gives 1, and a birth 517 days ahead is -1.4 and gives -1. The 15:00
// clock shows the time of day does not count.
TEST_F(SessionTest, AgesByTheDayCount) {
  TIWUserSession& s = *s_;
  struct Case {
    int by, bm, bd;  // birth
    int ty, tm, td;  // today
    int age;
  } cases[] = {
      {2001, 1, 1, 2002, 1, 1, 0},                                 // 365 days: 0.9993
      {2001, 1, 1, 2002, 1, 2, 1},   {2000, 1, 1, 2001, 1, 1, 1},  // 366 days
      {2020, 6, 1, 2020, 1, 1, 0},                                 // less than 365.25 days ahead
      {2021, 6, 1, 2020, 1, 1, -1},  // between 365.25 and 730.5 days ahead
      {1980, 5, 10, 2024, 5, 9, 43},
  };
  for (const Case& c : cases) {
    rtl::ScopedClock clock(rtl::EncodeDate(c.ty, c.tm, c.td) + rtl::EncodeTime(15, 0, 0));
    EXPECT_EQ(s.DataIdade(rtl::EncodeDate(c.by, c.bm, c.bd)), c.age) << c.by << "-" << c.ty;
  }
  // IDADE is computed from DATANASC with the test clock: patient 3 on 02/01/2002 is 1, and patient
  // 2 with no birth date gives NULL. Setting a date while editing recomputes it at once, and
  // Cancel drops the edit.
  rtl::ScopedClock clock(rtl::EncodeDate(2002, 1, 2));
  s.QPaciente.ParamByName("CODPACIENTE").SetAsInteger(3);  // born 01/01/2001
  s.QPaciente.Open();
  EXPECT_EQ(s.QPacienteIDADE.AsString(), "1");
  s.QPaciente.Close();
  s.QPaciente.ParamByName("CODPACIENTE").SetAsInteger(2);  // no birth date
  s.QPaciente.Open();
  EXPECT_TRUE(s.QPacienteIDADE.IsNull());
  s.QPaciente.Edit();
  s.QPacienteDATANASC.SetAsString("01/01/2001");  // recomputed when the field changes
  EXPECT_EQ(s.QPacienteIDADE.AsInteger(), 1);
  s.QPaciente.Cancel();
}

// Each space becomes one percent sign, so two spaces give two and edge spaces become wildcards at
// the ends. Tabs and quotes are kept as they are.
TEST(Session, TrocaEspacoporPercento) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"JOAO  DA SILVA", "JOAO%%DA%SILVA"},
               {" ANA ", "%ANA%"},
               {"", ""},
               {"A\tB", "A\tB"},
               {"D'AVILA", "D'AVILA"}};
  for (const Case& c : cases) EXPECT_EQ(TIWUserSession::TrocaEspacoporPercento(c.in), c.out);
}

// Code 0 opens an empty patient to append to. The new row takes code 4 from the generator and the
// test clock's day as its registration date. QCidades is opened first so Assign has a current city
// row to copy.
TEST_F(SessionTest, NewPatientGetsKeyAndRegistrationDate) {
  TIWUserSession& s = *s_;
  rtl::ScopedClock clock(rtl::EncodeDate(2025, 7, 3) + rtl::EncodeTime(10, 0, 0));
  s.QCidades.Open();
  s.QPaciente.Close();
  s.QPaciente.ParamByName("CODPACIENTE").SetAsInteger(0);
  s.QPaciente.Open();
  s.QPaciente.Append();
  EXPECT_EQ(s.QPacienteCODPACIENTE.AsInteger(), 4);
  EXPECT_EQ(s.QPacienteDATACAD.AsString(), "03/07/2025");
  s.QPacienteNOME.SetAsString("PEDRO ÁLVARES");
  s.QPacienteCODCIDADE.Assign(s.QCidadesCODCIDADE);
  s.QPaciente.Post();
  s.TsPadrao.CommitRetaining();
  EXPECT_EQ(
      database_->Text(
          "SELECT NOME || '/' || DATACAD || '/' || CODCIDADE FROM PACIENTES WHERE CODPACIENTE = 4"),
      "PEDRO ÁLVARES/2025-07-03/2");  // NITERÓI comes first by name
  // A code typed as text that is not a number makes the open fail.
  s.QPaciente.Close();
  // The code is held as text, and its conversion to an integer happens on Open, which throws
  // ConvertError.
  s.QPaciente.ParamByName("CODPACIENTE").SetAsString("cod");
  EXPECT_THROW(s.QPaciente.Open(), rtl::ConvertError);
  // Edit on a code without patient starts a new one.
  s.QPaciente.ParamByName("CODPACIENTE").SetAsString("999");
  s.QPaciente.Open();
  // Edit on an empty result turns into an insert and draws the next code, 5.
  s.QPaciente.Edit();
  EXPECT_EQ(s.QPaciente.State(), db::dsInsert);
  EXPECT_EQ(s.QPacienteCODPACIENTE.AsInteger(), 5);
  s.QPaciente.Cancel();  // leaves no row, only a gap in the codes
  EXPECT_EQ(database_->Scalar("SELECT COUNT(*) FROM PACIENTES"), 4);
}

TEST_F(SessionTest, PlanAppendedInOneSessionOnly) {
  TIWUserSession& s = *s_;
  auto older = NewSession(*database_);
  // The posted plan is appended to this session's list without re-sorting. A session made
  // afterwards reads AMIL, BRADESCO, PARTICULAR, UNIMED, with BRADESCO as row 2.
  s.QConvenios.Append();
  s.QConveniosDESCRICAO.SetAsString("BRADESCO");
  s.QConvenios.Post();
  if (!s.TsCadSimples.Active()) s.TsCadSimples.StartTransaction();
  s.TsCadSimples.CommitRetaining();
  ASSERT_EQ(s.QConvenios.RecordCount(), 4);
  EXPECT_EQ(s.QConveniosDESCRICAO.AsStringAt(4), "BRADESCO");  // at the end, out of order
  EXPECT_EQ(s.QConveniosCODCONVENIO.AsStringAt(4), "4");
  EXPECT_EQ(older->QConvenios.RecordCount(), 3);  // lists are not re-read
  auto newer = NewSession(*database_);
  ASSERT_EQ(newer->QConvenios.RecordCount(), 4);
  EXPECT_EQ(newer->QConveniosDESCRICAO.AsStringAt(2), "BRADESCO");  // sorted for new sessions
  // The length check happens when the field is set, before Post. Its message names the column, the
  // limit of 30 and the length given. Cancel drops the appended row.
  try {
    s.QConvenios.Append();
    s.QConveniosDESCRICAO.SetAsString(std::string(31, 'X'));
    FAIL();
  } catch (const rtl::Error& e) {
    EXPECT_STREQ(e.what(),
                 "O campo DESCRICAO aceita no máximo 30 caracteres (foram informados 31)");
  }
  s.QConvenios.Cancel();
}

TEST_F(SessionTest, LockConflictBetweenSessionsKeepsTheChangePending) {
  TIWUserSession& a = *s_;
  auto b = NewSession(*database_);
  // Both sessions read patient 1 and enter edit before either posts. A's post holds the row in A's
  // uncommitted transaction, so B's post fails at once as a lock conflict and B's change stays
  // cached. After A commits, ApplyUpdates sends B's change again and it goes through.
  for (TIWUserSession* s : {&a, b.get()}) {
    s->QPaciente.ParamByName("CODPACIENTE").SetAsInteger(1);
    s->QPaciente.Open();
    s->QPaciente.Edit();
  }
  a.QPacienteFONE.SetAsString("(11) 1111-1111");
  a.QPaciente.Post();
  b->QPacienteFONE.SetAsString("(11) 2222-2222");
  try {
    b->QPaciente.Post();
    FAIL();
  } catch (const db::DatabaseError& e) {
    EXPECT_TRUE(e.IsLockConflict()) << e.what();
  }
  EXPECT_TRUE(b->QPaciente.UpdatesPending());
  a.TsPadrao.CommitRetaining();
  b->QPaciente.ApplyUpdates();
  b->TsPadrao.CommitRetaining();
  // The later save rewrites every column with its own values.
  EXPECT_EQ(database_->Text("SELECT FONE FROM PACIENTES WHERE CODPACIENTE = 1"), "(11) 2222-2222");
}

namespace {

// "NAME type": a dataset field as the column it stands for.
std::string FieldText(const db::TField& f) {
  // Each field type maps to the same label that ColumnText gives the matching column, so the two
  // lists compare as strings. A decimal is labelled by its scale, held in the field's Size. Any
  // other type falls back to its number, so a mismatch still shows in the failure.
  const std::string n = f.FieldName() + " ";
  switch (f.DataType()) {
    case db::ftSmallint: return n + "smallint";
    case db::ftInteger: return n + "integer";
    case db::ftLargeint: return n + "bigint";
    case db::ftString: return n + "varchar(" + std::to_string(f.Size()) + ")";
    case db::ftFixedChar: return n + "char(" + std::to_string(f.Size()) + ")";
    case db::ftBCD: return n + "decimal(scale " + std::to_string(f.Size()) + ")";
    case db::ftDate: return n + "date";
    case db::ftTime: return n + "time";
    case db::ftDateTime: return n + "timestamp";
    case db::ftMemo: return n + "blob";
    default: return n + "type " + std::to_string(static_cast<int>(f.DataType()));
  }
}

// "NAME type": a column of the database, from its RDB$FIELDS entry.
std::string ColumnText(const std::string& name, int type, int length, int scale) {
  const std::string n = name + " ";
  // A negative RDB$FIELD_SCALE marks a decimal whatever its storage type, so it is tested before
  // the type: scale -2 gives "decimal(scale 2)", matching a BCD field of Size 2. The remaining
  // cases are the RDB$FIELD_TYPE codes of the listed types.
  if (scale < 0) return n + "decimal(scale " + std::to_string(-scale) + ")";
  switch (type) {
    case 7: return n + "smallint";
    case 8: return n + "integer";
    case 16: return n + "bigint";
    case 37: return n + "varchar(" + std::to_string(length) + ")";
    case 14: return n + "char(" + std::to_string(length) + ")";
    case 12: return n + "date";
    case 13: return n + "time";
    case 35: return n + "timestamp";
    case 261: return n + "blob";
    default: return n + "type " + std::to_string(type);
  }
}

}  // namespace

// Every dataset's persistent fields, in order, with type and size, are the
// columns of the table (or the outputs of the procedure) it reads in the
// database made from db/schema.sql: a column added or changed in one place
// and not the other fails here. The write sets are built from these fields.
TEST_F(SessionTest, DatasetFieldsAreTheColumnsOfTheSchema) {
  TIWUserSession& s = *s_;
  struct Source {
    db::TIBQuery* dataset;
    const char* relation;
    bool procedure;
  };
  // Each dataset is paired with the table it reads, or the stored procedure for
  // QSpHoraAgendamento. Two datasets may read the same table (QMedicos and QMedAge).
  const Source sources[] = {
      {&s.QEmpresa, "EMPRESA", false},           {&s.QTipo, "TIPOATENDIMENTO", false},
      {&s.QConvenios, "CONVENIOS", false},       {&s.Qconf, "CONFIGURACOES", false},
      {&s.QAgendamento, "AGENDAMENTO", false},   {&s.QHoraAgenda, "HORASAGENDAMENTO", false},
      {&s.QPaciente, "PACIENTES", false},        {&s.QCidades, "CIDADES", false},
      {&s.QMedicos, "MEDICOS", false},           {&s.QMedAge, "MEDICOS", false},
      {&s.QSpHoraAgendamento, "SPAGENDA", true},
  };
  db::TIBQuery& q = s.QPesquisa;
  for (const Source& source : sources) {
    q.Close();
    q.SQL.Clear();
    // Procedure outputs come from RDB$PROCEDURE_PARAMETERS with parameter type 1, in parameter
    // order. Table columns come from RDB$RELATION_FIELDS in position order. TRIM removes the
    // padding of the system tables' name columns, and COALESCE turns a missing length or scale
    // into 0.
    if (source.procedure) {
      q.SQL.Add(
          "SELECT TRIM(p.RDB$PARAMETER_NAME) AS COLUMN_NAME, f.RDB$FIELD_TYPE AS COLUMN_TYPE,");
      q.SQL.Add(
          "  COALESCE(f.RDB$CHARACTER_LENGTH, 0) AS COLUMN_LENGTH, COALESCE(f.RDB$FIELD_SCALE, 0) "
          "AS COLUMN_SCALE");
      q.SQL.Add(
          "FROM RDB$PROCEDURE_PARAMETERS p JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
          "p.RDB$FIELD_SOURCE");
      q.SQL.Add("WHERE p.RDB$PROCEDURE_NAME = :RELATION AND p.RDB$PARAMETER_TYPE = 1");
      q.SQL.Add("ORDER BY p.RDB$PARAMETER_NUMBER");
    } else {
      q.SQL.Add("SELECT TRIM(r.RDB$FIELD_NAME) AS COLUMN_NAME, f.RDB$FIELD_TYPE AS COLUMN_TYPE,");
      q.SQL.Add(
          "  COALESCE(f.RDB$CHARACTER_LENGTH, 0) AS COLUMN_LENGTH, COALESCE(f.RDB$FIELD_SCALE, 0) "
          "AS COLUMN_SCALE");
      q.SQL.Add(
          "FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE");
      q.SQL.Add("WHERE r.RDB$RELATION_NAME = :RELATION");
      q.SQL.Add("ORDER BY r.RDB$FIELD_POSITION");
    }
    q.ParamByName("RELATION").SetAsString(source.relation);
    q.Open();
    std::vector<std::string> columns;
    for (q.First(); !q.Eof(); q.Next())
      columns.push_back(ColumnText(
          q.FieldByName("COLUMN_NAME").AsString(), q.FieldByName("COLUMN_TYPE").AsInteger(),
          q.FieldByName("COLUMN_LENGTH").AsInteger(), q.FieldByName("COLUMN_SCALE").AsInteger()));
    q.Close();
    std::vector<std::string> fields;
    // Only data fields count: fields of other kinds, such as the computed IDADE, have no column
    // and are left out.
    for (int i = 0; i < source.dataset->FieldCount(); ++i)
      if (source.dataset->Fields(i).FieldKind() == db::fkData)
        fields.push_back(FieldText(source.dataset->Fields(i)));
    EXPECT_FALSE(columns.empty()) << source.relation;
    EXPECT_EQ(fields, columns) << source.dataset->Name << " and " << source.relation;
  }
}

// Columns the datasets do not use are ignored when the session opens. A column a dataset needs but
// the table lacks makes session creation throw DataSetError naming it.
TEST(SessionSchema, ExtraColumnOpensMissingColumnFailsNamingIt) {
  testdb::TestDatabase extra;
  extra.Exec("ALTER TABLE EMPRESA ADD OBSERVACAO VARCHAR(100)");
  extra.Exec("ALTER TABLE CONVENIOS ADD ATIVO CHAR(1)");
  auto s = NewSession(extra);
  EXPECT_EQ(s->QEmpresaNOMEFANTAZIA.AsString(), "CLÍNICA TESTE");
  EXPECT_EQ(s->QConvenios.RecordCount(), 3);

  testdb::TestDatabase missing;
  missing.Exec("ALTER TABLE CONFIGURACOES DROP HORAFINAL");
  try {
    NewSession(missing);
    FAIL();
  } catch (const db::DataSetError& e) {
    EXPECT_NE(std::string(e.what()).find("HORAFINAL"), std::string::npos) << e.what();
  }
}

TEST(SessionSettings, EnvironmentAndDefaults) {
  // Every variable is cleared before and after, so the host's environment does not reach the
  // defaults and later tests read the built-in values.
  const char* const names[] = {"CLINIC_DB",
                               "CLINIC_DB_USER",
                               "CLINIC_DB_PASSWORD",
                               "CLINIC_PORT",
                               "CLINIC_ADDRESS",
                               "CLINIC_SESSION_TIMEOUT",
                               "CLINIC_SESSION_TIMEOUT_SECONDS",
                               "CLINIC_PRINTER_PROGRAM",
                               "CLINIC_PRINT_SPOOL"};
  // Each setting as text: its variable (nullptr: it follows the row above),
  // what it reads without any variable, the value set, what it reads then.
  using Read = std::string (*)(const data::Settings&);
  struct Case {
    const char* name;
    Read read;
    const char* unset;
    const char* value;
    const char* set;
  };
  // The seconds row follows the minutes setting while CLINIC_SESSION_TIMEOUT_SECONDS stays unset:
  // 10 minutes gives 600 and 30 gives 1800.
  const Case cases[] = {
      {"CLINIC_DB", [](const data::Settings& s) { return s.database.location; },
       "/opt/agenda/dados/dados.fdb", "127.0.0.1:/srv/clinica/dados.fdb",
       "127.0.0.1:/srv/clinica/dados.fdb"},
      {"CLINIC_DB_USER", [](const data::Settings& s) { return s.database.user; }, "sysdba",
       "recepcao", "recepcao"},
      {"CLINIC_PORT", [](const data::Settings& s) { return std::to_string(s.port); }, "3070",
       "65535", "65535"},
      {"CLINIC_ADDRESS", [](const data::Settings& s) { return s.address; }, "0.0.0.0", "::1",
       "::1"},
      {"CLINIC_SESSION_TIMEOUT",
       [](const data::Settings& s) { return std::to_string(s.session_timeout_minutes); }, "10",
       "30", "30"},
      {nullptr, [](const data::Settings& s) { return std::to_string(s.session_timeout_seconds); },
       "600", nullptr, "1800"},
      {"CLINIC_PRINTER_PROGRAM", [](const data::Settings& s) { return s.printer_program; },
       "/opt/agenda/impressor", "/usr/local/bin/ficha", "/usr/local/bin/ficha"},
      {"CLINIC_PRINT_SPOOL", [](const data::Settings& s) { return s.print_spool; },
       "/opt/agenda/spool", "/var/spool/fichas", "/var/spool/fichas"},
  };
  for (const char* name : names) unsetenv(name);
  // The folder is passed with a trailing slash and comes back without it. The default paths are
  // built under that folder.
  const data::Settings defaults = data::ReadSettings("/opt/agenda/");
  EXPECT_EQ(defaults.app_folder, "/opt/agenda");
  for (const Case& c : cases)
    EXPECT_EQ(c.read(defaults), c.unset) << (c.name ? c.name : "(row above)");
  const std::string builtIn = defaults.database.password;
  // The built-in password is checked only by its length. After the variable is removed, reading
  // the settings must give that same value back.
  EXPECT_EQ(builtIn.size(), 9u);
  for (const Case& c : cases)
    if (c.name) setenv(c.name, c.value, 1);
  setenv("CLINIC_DB_PASSWORD", "outra", 1);
  const data::Settings set = data::ReadSettings("/opt/agenda");
  for (const Case& c : cases)
    EXPECT_EQ(c.read(set), c.set) << (c.name ? c.name : "(row above)");
  EXPECT_EQ(set.database.password, "outra");
  for (const char* name : names) unsetenv(name);
  EXPECT_EQ(data::ReadSettings("/opt/agenda").database.password, builtIn);
}

TEST(SessionFailure, UnreachableDatabaseFailsWithTheDatabasesMessage) {
  // FIREBIRD is set here because this test makes no TestDatabase. Opening a file in a folder that
  // does not exist must throw DatabaseError whose text names the file.
  testdb::UseBuildFirebirdRoot();
  try {
    TIWUserSession s("/tmp/nao-existe/nenhum.fdb", "sysdba", "x");
    FAIL();
  } catch (const db::DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("nenhum.fdb"), std::string::npos) << e.what();
  }
}

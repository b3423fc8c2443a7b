// The booking's rules through the page's own request handling: forged codes
// and past dates refused at every step and at "Salvar" with nothing stored;
// the observations stored and a new booking starting empty; the patient's
// plan; a negative fee refused, an empty one allowed; an occupied time warned
// about and an overbooking stored only when confirmed. And the guard between
// desks: two sessions saving on the same doctor and day, in both orders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agenda_test_support.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/booking_rules.h"
#include "rtl/datetime.h"

namespace {

using agenda_test::AgendaSession;
using agenda_test::AsyncReply;

std::string DateText(int days_from_today) {
  return rtl::DateToStr(rtl::Date() + days_from_today);
}

int64_t Count(AgendaSession& s, const char* table) {
  return s.Database().Scalar(std::string("SELECT COUNT(*) FROM ") + table);
}

bool InitHas(AgendaSession& s, const std::string& text) {
  for (const std::string& script : s.InitScripts())
    if (script.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(AgendaBookingRules, ForgedCodesAndPastDatesAreRefusedAtEveryStepAndNothingIsStored) {
  AgendaSession s;
  s.Get();
  const int64_t agendas = Count(s, "AGENDAMENTO");
  const int64_t slots = Count(s, "HORASAGENDAMENTO");
  struct Case {
    const char* medico;
    const char* paciente;
    std::string data;
    const char* hora;
    const char* message;
  } cases[] = {
      {"999", "1", DateText(5), "10:00", "médico de código 999 não existe"},
      {"0", "1", DateText(5), "10:00", "Código do médico inválido"},
      {"-5", "1", DateText(5), "10:00", "Código do médico inválido"},
      {"1", "999999", DateText(5), "10:00", "paciente de código 999999 não existe"},
      {"1", "0", DateText(5), "10:00", "Código do paciente inválido"},
      {"1", "-5", DateText(5), "10:00", "Código do paciente inválido"},
      {"1", "1", "01/01/0001", "10:00", "Data e hora menor que a atual!!"},
      // Yesterday's last slot that ends by midnight: one running past it
      // (23:59) is still in progress just after midnight, and bookable.
      {"1", "1", DateText(-1), "23:30", "Data e hora menor que a atual!!"},
  };
  for (const Case& c : cases) {
    const std::map<std::string, std::string> values = {{"EDCODMEDAG", c.medico},
                                                       {"EDCODPAC", c.paciente},
                                                       {"DATAAG", c.data},
                                                       {"HORAAG", c.hora},
                                                       {"EDPESQPAC", "maria"}};
    for (const char* step : {"BTNJANPAC", "BTNCADAGENDA"}) {
      const AsyncReply reply = s.Click(step, values);
      std::string said = reply.alert;
      for (const std::string& script : reply.scripts) said += script;
      const bool patient_case = std::string(c.message).find("paciente") != std::string::npos;
      if (patient_case && std::string(step) != "BTNCADAGENDA") continue;  // no patient yet
      EXPECT_NE(said.find(c.message), std::string::npos)
          << step << " " << c.medico << "/" << c.paciente << "/" << c.data << ": " << said;
      EXPECT_NE(s.Session().QHoraAgenda.State(), db::dsInsert) << step;
    }
  }
  EXPECT_EQ(Count(s, "AGENDAMENTO"), agendas);
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), slots);
}

TEST(AgendaBookingRules, SalvarChecksAgainWhatItStores) {
  AgendaSession s;
  s.Get();
  const int64_t slots = Count(s, "HORASAGENDAMENTO");
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", DateText(4)}, {"HORAAG", "11:00"}, {"EDCODPAC", "3"}})
          .alert,
      "");
  // The patient disappears meanwhile (another desk, an operator).
  s.Database().Exec("DELETE FROM PACIENTES WHERE CODPACIENTE = 3");
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA"), 303);
  EXPECT_TRUE(InitHas(s, "paciente de código 3 não existe"));
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), slots);

  // A negative fee is refused; the empty fee is allowed.
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", DateText(4)}, {"HORAAG", "11:00"}, {"EDCODPAC", "1"}})
          .alert,
      "");
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA", {{"EDVALOR", "-5"}}), 303);
  EXPECT_TRUE(InitHas(s, "não pode ser negativo"));
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), slots);
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA", {{"EDVALOR", ""}}), 303);
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), slots + 1);
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE CODPACIENTE = 1 "
                                "AND VALOR IS NULL AND ESTADO = 'marcada'"),
            1);
}

TEST(AgendaBookingRules, TheNoteIsStoredTheNextBookingStartsEmptyOnThePatientsPlan) {
  AgendaSession s;
  s.Get();
  AsyncReply reply =
      s.Click("BTNCADAGENDA", {{"DATAAG", DateText(6)}, {"HORAAG", "14:00"}, {"EDCODPAC", "1"}});
  ASSERT_EQ(reply.alert, "");
  EXPECT_EQ(reply.Value("LKCONVENIO"), "1");  // MARIA's UNIMED, not AMIL (first by name)
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA", {{"MEMOOBS", "Trazer os óculos antigos."}}), 303);
  EXPECT_EQ(s.Database().Text("SELECT OBS FROM HORASAGENDAMENTO WHERE CODPACIENTE = 1 AND "
                              "HORA = '14:00'"),
            "Trazer os óculos antigos.");
  reply = s.Click("BTNCADAGENDA", {{"DATAAG", DateText(6)},
                                   {"HORAAG", "15:00"},
                                   {"EDCODPAC", "2"},
                                   {"MEMOOBS", "Trazer os óculos antigos."}});
  ASSERT_EQ(reply.alert, "");
  EXPECT_EQ(reply.Value("MEMOOBS"), "");
  EXPECT_EQ(reply.Value("LKCONVENIO"), "2");  // JOÃO has no plan: the first by name
}

TEST(AgendaBookingRules, AnOccupiedTimeWarnsAndOnlyAConfirmedOverbookingIsStored) {
  AgendaSession s;
  s.Get();
  const std::string day = DateText(8);
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", day}, {"HORAAG", "10:00"}, {"EDCODPAC", "1"}}).alert, "");
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA"), 303);
  const int64_t slots = Count(s, "HORASAGENDAMENTO");

  // Choosing 10:00 again names the appointment (an overbooking is on one
  // of the doctor's slots: 10:15 is none of them).
  s.Get();  // the page after the save
  AsyncReply reply = s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:00"}});
  ASSERT_EQ(reply.scripts.size(), 1u) << testing::PrintToString(reply.scripts);
  EXPECT_EQ(reply.scripts[0].find("confirmaEncaixe(\"10:00 já tem MARIA D\\'AVILA. Marcar um "
                                  "encaixe mesmo assim?\""),
            0u)
      << reply.scripts[0];
  const std::size_t at = reply.scripts[0].find("\", \"") + 4;
  const std::string token = reply.scripts[0].substr(at, reply.scripts[0].find('"', at) - at);
  reply = s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:00"}, {"EDENCAIXE", token}});
  EXPECT_EQ(reply.scripts.back(), agenda::kShowSearchDialog);
  // A confirmation is about its own day and time only.
  const std::string other_day = DateText(9);
  ASSERT_EQ(s.Click("BTNCADAGENDA", {{"DATAAG", other_day}, {"HORAAG", "10:00"}, {"EDCODPAC", "1"}})
                .alert,
            "");
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA"), 303);
  s.Get();
  reply = s.Click("BTNJANPAC", {{"DATAAG", other_day}, {"HORAAG", "10:00"}, {"EDENCAIXE", token}});
  EXPECT_EQ(reply.scripts[0].find("confirmaEncaixe("), 0u);
  const int64_t before_overbooking = Count(s, "HORASAGENDAMENTO");

  // "Salvar" without the confirmation stores nothing and asks.
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", day}, {"HORAAG", "10:00"}, {"EDCODPAC", "2"}}).alert, "");
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA", {{"EDENCAIXE", ""}}), 303);
  EXPECT_TRUE(InitHas(s, "confirmaEncaixe(\"10:00 já tem MARIA D\\'AVILA."));
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), before_overbooking);
  // Confirmed: stored, marked as an overbooking on purpose.
  ASSERT_EQ(s.Submit("BTNSALVAAGENDA", {{"EDENCAIXE", token}}), 303);
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), before_overbooking + 1);
  EXPECT_EQ(slots + 2, before_overbooking + 1);
  EXPECT_EQ(s.Database().Scalar("SELECT ENCAIXE FROM HORASAGENDAMENTO WHERE CODPACIENTE = 2 AND "
                                "HORA = '10:00'"),
            1);
  // The next slot is free.
  s.Get();
  reply = s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", "10:30"}, {"EDENCAIXE", ""}});
  EXPECT_EQ(reply.scripts.back(), agenda::kShowSearchDialog);
  // A time off the doctor's slots, or outside the working hours, is refused
  // with a message, before any search.
  for (const char* hora : {"10:15", "07:30", "18:00", "00:00"}) {
    reply = s.Click("BTNJANPAC", {{"DATAAG", day}, {"HORAAG", hora}, {"EDENCAIXE", ""}});
    ASSERT_EQ(reply.scripts.size(), 1u) << hora;
    EXPECT_NE(reply.scripts[0].find("swal("), std::string::npos) << hora;
    EXPECT_TRUE(reply.scripts[0].find("não é um horário da agenda") != std::string::npos ||
                reply.scripts[0].find("Fora do horário de atendimento") != std::string::npos)
        << reply.scripts[0];
  }
  // And at "Salvar", whatever the page sent before.
  ASSERT_EQ(
      s.Click("BTNCADAGENDA", {{"DATAAG", day}, {"HORAAG", "10:15"}, {"EDCODPAC", "2"}}).alert.empty(),
      false);
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), before_overbooking + 1);
}

// Two desks (two sessions, two connections) saving the same time: the one
// that takes the day agenda second waits for the first one's commit and then
// sees its appointment. Run with either session first.
TEST(AgendaBookingRules, TwoDesksSavingTheSameTimeCannotBothStoreUnwarned) {
  testdb::TestDatabase database;  // day agenda 1: doctor 1, 15/01/2030, 09:00 and a free 10:00
  for (int first = 0; first < 2; ++first) {
    TIWUserSession a(database.Path(), database.User(), database.Password());
    TIWUserSession b(database.Path(), database.User(), database.Password());
    TIWUserSession* sessions[2] = {&a, &b};
    TIWUserSession& one = *sessions[first];
    TIWUserSession& other = *sessions[1 - first];
    const rtl::TDateTime hora = rtl::EncodeTime(11 + first, 0, 0);

    one.TsPadrao.EnsureActive();
    const agenda::DayHold hold = agenda::LockDayAgenda(one.Db, one.TsPadrao, 1);
    EXPECT_TRUE(agenda::FindOverlaps(one.Db, one.TsPadrao, 1, hora, 30).empty());

    std::atomic<bool> locked{false};
    auto second = std::async(std::launch::async, [&] {
      other.TsPadrao.EnsureActive();
      const agenda::DayHold other_hold = agenda::LockDayAgenda(other.Db, other.TsPadrao, 1);
      locked = true;
      auto found = agenda::FindOverlaps(other.Db, other.TsPadrao, 1, hora, 30);
      other.TsPadrao.Rollback();
      return found;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(locked) << "the second desk went on while the first one was saving";

    one.Agendamento(1, rtl::EncodeDate(2030, 1, 15));
    one.QHoraAgenda.Open();
    one.QHoraAgenda.Append();
    one.QHoraAgendaCODPACIENTE.SetAsInteger(3);
    one.QHoraAgendaHORA.SetAsDateTime(hora);
    one.QHoraAgenda.Post();
    one.TsPadrao.CommitRetaining();

    const std::vector<agenda::Overlap> seen = second.get();
    ASSERT_EQ(seen.size(), 1u) << "first: " << first;
    EXPECT_EQ(seen[0].paciente, "ANA SOUZA");
    EXPECT_EQ(seen[0].hora, first == 0 ? "11:00" : "12:00");
  }
}

// A save that cannot take the day agenda's row says who holds it: a save of
// this server held for longer than any save takes (a request waiting in the
// database), another program (no save of this server holds it), or another
// desk's save that has just taken it. Each case waits out the save's 5 s.
TEST(AgendaBookingRules, ADayHeldTooLongSaysByWhat) {
  testdb::TestDatabase database;  // day agenda 1
  struct Case {
    bool ours;        // the holder is a save of this process (its DayHold)
    bool fresh_desk;  // another desk's save took the row a moment before the refusal
    const char* says;
  } cases[] = {
      {true, false, "por uma operação que ainda espera o banco de dados (não é outra recepção"},
      {false, false, "por outro programa ligado ao banco de dados"},
      {false, true, "Outra recepção está marcando neste dia do médico agora."},
  };
  for (const Case& c : cases) {
    TIWUserSession holder(database.Path(), database.User(), database.Password());
    TIWUserSession saver(database.Path(), database.User(), database.Password());
    holder.TsPadrao.EnsureActive();
    // The row taken as a save takes it; a save of this process marks it held.
    holder.Db.ExecuteImmediate(
        "UPDATE AGENDAMENTO SET CODMEDICO = CODMEDICO WHERE CODAGENDAMENTO = 1", &holder.TsPadrao);
    std::optional<agenda::DayHold> ours;
    if (c.ours) ours.emplace(1);
    std::optional<agenda::DayHold> desk;
    auto refusal = std::async(std::launch::async, [&] {
      saver.TsPadrao.EnsureActive();
      try {
        const agenda::DayHold hold = agenda::LockDayAgenda(saver.Db, saver.TsPadrao, 1);
        return std::string("taken");
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
    });
    if (c.fresh_desk) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4500));
      desk.emplace(1);
    }
    const std::string said = refusal.get();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("Nada foi gravado"), std::string::npos) << said;
    saver.TsPadrao.Rollback();
    holder.TsPadrao.Rollback();
  }
}

// Arrival, consultation and cancel from the details dialog: each state
// stamps its time, the calendar gets the state class, a state that does not
// apply is refused, a move back only when confirmed ("desfazer:"), a
// cancelled appointment keeps its row and frees its time.
TEST(AgendaAppointmentState, ArrivalConsultationAndCancelAreStoredAndShown) {
  AgendaSession s(testdb::Fixture::kSmall, {agenda_test::kFixtureDayAhead});
  EXPECT_NE(s.Get().find("{&quot;1&quot;:&quot;marcada&quot;}"), std::string::npos);
  struct Step {
    const char* estado;
    const char* stamped;  // the column that gets the time, "" for none
  } steps[] = {{"chegou", "HORACHEGADA"},
               {"atendimento", "HORAINICIO"},
               {"finalizada", "HORAFIM"}};
  for (const Step& step : steps) {
    const AsyncReply reply = s.Click("BTNMUDAESTADO", {{"EDCOD", "1"}, {"EDESTADO", step.estado}});
    ASSERT_EQ(reply.alert, "") << step.estado;
    EXPECT_EQ(reply.scripts,
              (std::vector<std::string>{std::string("marcaEstado(1, \"") + step.estado + "\");"}));
    EXPECT_EQ(s.Database().Text("SELECT ESTADO FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 1"),
              step.estado);
    if (*step.stamped) {
      EXPECT_EQ(s.Database().Scalar(std::string("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE ") +
                                    step.stamped + " IS NOT NULL AND CODHORAAGENDAMENTO = 1"),
                1);
    }
  }
  // A finished appointment: "Faltou" does not apply, and back to "Chegou"
  // only when confirmed.
  for (const char* estado : {"faltou", "chegou", "finalizada"}) {
    EXPECT_NE(s.Click("BTNMUDAESTADO", {{"EDCOD", "1"}, {"EDESTADO", estado}}).alert, "") << estado;
    EXPECT_EQ(s.Database().Text("SELECT ESTADO FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 1"),
              "finalizada");
  }
  ASSERT_EQ(s.Click("BTNMUDAESTADO", {{"EDCOD", "1"}, {"EDESTADO", "desfazer:chegou"}}).alert, "");
  AsyncReply details = s.Click("BTNMOSTRAAG", {{"EDCOD", "1"}});
  EXPECT_NE(details.Html("AGESTADO").find("Chegou"), std::string::npos);

  // Unknown states and codes change nothing.
  for (const auto& [cod, estado] : std::vector<std::pair<const char*, const char*>>{
           {"1", "apagada"}, {"1", ""}, {"abc", "chegou"}, {"999", "chegou"}}) {
    const AsyncReply reply = s.Click("BTNMUDAESTADO", {{"EDCOD", cod}, {"EDESTADO", estado}});
    EXPECT_NE(reply.alert, "") << cod << "/" << estado;
  }
  EXPECT_EQ(s.Database().Text("SELECT ESTADO FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 1"),
            "chegou");

  // Cancel: the row stays (history), the time is free for a new booking.
  const int64_t rows = Count(s, "HORASAGENDAMENTO");
  ASSERT_EQ(s.Click("BTNMUDAESTADO", {{"EDCOD", "1"}, {"EDESTADO", "desmarcada"}}).alert, "");
  EXPECT_EQ(Count(s, "HORASAGENDAMENTO"), rows);
  EXPECT_EQ(
      s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = "
                          "1 AND ESTADO = 'desmarcada' AND CAST(ESTADOEM AS DATE) = CURRENT_DATE"),
      1);
  const AsyncReply reply = s.Click("BTNJANPAC", {{"DATAAG", DateText(30)}, {"HORAAG", "09:00"}});
  EXPECT_EQ(reply.scripts.back(), agenda::kShowSearchDialog);
}

// Rescheduling (BTNMOVEAG, after the browser's confirmation): the row moves
// to the new day's agenda (created when missing) keeping its code, patient
// and note; a past time and a cancelled appointment are refused; an
// occupied time warns and only a confirmed overbooking moves.
TEST(AgendaAppointmentMove, MovesToAnotherDayWithTheBookingChecks) {
  rtl::ScopedClock clock(agenda_test::BeforeTheFixtureDay());
  AgendaSession s;
  s.Get();
  s.Database().Exec("UPDATE HORASAGENDAMENTO SET OBS = 'jejum' WHERE CODHORAAGENDAMENTO = 1");
  const int64_t agendas = Count(s, "AGENDAMENTO");
  ASSERT_EQ(
      s.Submit("BTNMOVEAG", {{"EDCOD", "1"}, {"EDREMDATA", "16/01/2030"}, {"EDREMHORA", "10:00"}}),
      303);
  EXPECT_EQ(Count(s, "AGENDAMENTO"), agendas + 1);
  EXPECT_EQ(s.Database().Text("SELECT A.DATA || ' ' || H.HORA || ' ' || H.CODPACIENTE || ' ' || "
                              "CAST(H.OBS AS VARCHAR(20)) FROM HORASAGENDAMENTO H JOIN AGENDAMENTO "
                              "A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE "
                              "H.CODHORAAGENDAMENTO = 1"),
            "2030-01-16 10:00:00.0000 1 jejum");

  // Refusals change nothing.
  struct Case {
    const char* cod;
    std::string data;
    const char* hora;
    const char* message;
  } cases[] = {
      {"1", DateText(-1), "10:00", "Data e hora menor que a atual!!"},
      {"999", "20/01/2030", "10:00", "não existe mais"},
      {"abc", "20/01/2030", "10:00", "código dela não veio"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(
        s.Submit("BTNMOVEAG", {{"EDCOD", c.cod}, {"EDREMDATA", c.data}, {"EDREMHORA", c.hora}}),
        303);
    EXPECT_TRUE(InitHas(s, c.message)) << c.cod << " " << c.data;
  }
  EXPECT_EQ(s.Database().Scalar("SELECT COUNT(*) FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON "
                                "A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE "
                                "H.CODHORAAGENDAMENTO = 1 AND A.DATA = '2030-01-16'"),
            1);

  // Onto ANA's 11:00 of the same day: warned, moved only when confirmed.
  s.Database().Exec(
      "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, CODPACIENTE, HORA, "
      "ESTADO) SELECT 90, CODAGENDAMENTO, 3, '11:00', 'marcada' FROM AGENDAMENTO WHERE DATA = "
      "'2030-01-16'");
  const std::map<std::string, std::string> onto = {
      {"EDCOD", "1"}, {"EDREMDATA", "16/01/2030"}, {"EDREMHORA", "11:00"}};
  ASSERT_EQ(s.Submit("BTNMOVEAG", onto), 303);
  std::string confirm;
  for (const std::string& script : s.InitScripts())
    if (script.find("confirmaEncaixe(\"11:00 já tem ANA SOUZA.") != std::string::npos)
      confirm = script;
  ASSERT_NE(confirm, "");
  EXPECT_NE(confirm.find("\"BTNMOVEAG\""), std::string::npos) << confirm;
  EXPECT_EQ(s.Database().Text("SELECT HORA FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 1"),
            "10:00:00");
  const std::size_t at = confirm.find("\", \"") + 4;
  std::map<std::string, std::string> confirmed = onto;
  confirmed["EDENCAIXE"] = confirm.substr(at, confirm.find('"', at) - at);
  ASSERT_EQ(s.Submit("BTNMOVEAG", confirmed), 303);
  EXPECT_EQ(s.Database().Text("SELECT HORA || ' ' || ENCAIXE FROM HORASAGENDAMENTO WHERE "
                              "CODHORAAGENDAMENTO = 1"),
            "11:00:00.0000 1");

  // A cancelled appointment is not moved.
  s.Database().Exec(
      "UPDATE HORASAGENDAMENTO SET ESTADO = 'desmarcada' WHERE CODHORAAGENDAMENTO = 1");
  ASSERT_EQ(
      s.Submit("BTNMOVEAG", {{"EDCOD", "1"}, {"EDREMDATA", "17/01/2030"}, {"EDREMHORA", "10:00"}}),
      303);
  EXPECT_TRUE(InitHas(s, "foi desmarcada"));
  EXPECT_EQ(s.Database().Text("SELECT HORA FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = 1"),
            "11:00:00");
}

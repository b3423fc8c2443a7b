// The print queue with a stand-in runner: at most two prints at once, the
// rest wait; one pending print per session and appointment; the answer waits
// for the outcome only up to its bound; a handed print returns at once and
// is read later; a print whose receptionist left is not started; the
// receptionist's messages name no server folder, the operator's line does.
#include "printing/print_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using printing::PrintOutcome;
using Kind = PrintOutcome::Kind;

struct SlowPrinter {
  std::chrono::milliseconds takes;
  std::atomic<int> running{0}, most{0}, done{0};
  PrintOutcome operator()(int slot) {
    const int now = ++running;
    int seen = most;
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(takes);
    --running;
    ++done;
    return {Kind::kPrinted, "impressora-" + std::to_string(slot)};
  }
};

TEST(PrintQueue, TwentyClicksRunAtMostTwoProgramsAndEachGetsItsOutcome) {
  SlowPrinter printer{100ms};
  {
    printing::PrintQueue queue(2, [&](int slot) { return printer(slot); });
    std::vector<std::thread> clicks;
    std::atomic<int> printed{0};
    for (int i = 0; i < 8; ++i) {
      clicks.emplace_back([&, i] {
        const PrintOutcome o = queue.Send("sessao-" + std::to_string(i), 10 + i, 10s);
        if (o.kind == Kind::kPrinted && o.detail == "impressora-" + std::to_string(10 + i))
          ++printed;
      });
    }
    for (auto& t : clicks) t.join();
    EXPECT_EQ(printed, 8);
  }
  EXPECT_EQ(printer.most, 2);
  EXPECT_EQ(printer.done, 8);
}

TEST(PrintQueue, OnePendingPrintPerSessionAndAppointment) {
  SlowPrinter printer{400ms};
  printing::PrintQueue queue(2, [&](int slot) { return printer(slot); });
  std::thread first([&] { EXPECT_EQ(queue.Send("a", 5, 10s).kind, Kind::kPrinted); });
  std::this_thread::sleep_for(100ms);
  // The same appointment again from the same session while it prints: refused.
  EXPECT_EQ(queue.Send("a", 5, 10s).kind, Kind::kAlreadyPending);
  // Another session, or another appointment, is queued as usual.
  EXPECT_EQ(queue.Send("b", 5, 10s).kind, Kind::kPrinted);
  EXPECT_EQ(queue.Send("a", 6, 10s).kind, Kind::kPrinted);
  first.join();
  // Once done, the same print may be sent again.
  EXPECT_EQ(queue.Send("a", 5, 10s).kind, Kind::kPrinted);
  EXPECT_EQ(printer.done, 4);
}

TEST(PrintQueue, TheAnswerDoesNotWaitPastItsBound) {
  SlowPrinter printer{600ms};
  printing::PrintQueue queue(2, [&](int slot) { return printer(slot); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(queue.Send("a", 1, 50ms).kind, Kind::kStillQueued);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  // Still pending until the program ends.
  EXPECT_EQ(queue.Send("a", 1, 10s).kind, Kind::kAlreadyPending);
}  // the queue's destructor waits for the print

TEST(PrintQueue, AHandedPrintReturnsAtOnceAndOneWhoseReceptionistLeftIsNotStarted) {
  SlowPrinter printer{300ms};
  printing::PrintQueue queue(1, [&](int slot) { return printer(slot); });
  std::vector<std::string> log;
  std::mutex log_mutex;
  queue.SetLog([&](const std::string& line) {
    std::lock_guard lock(log_mutex);
    log.push_back(line);
  });
  std::atomic<bool> there{true};
  const auto start = std::chrono::steady_clock::now();
  auto first = queue.Hand("a", "ficha 1", [&] { return printer(1); });
  auto second = queue.Hand("b", "ficha 2", [&] { return printer(2); }, [&] { return there.load(); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "Hand waited for the printer";
  ASSERT_TRUE(first.ticket && second.ticket);
  EXPECT_FALSE(queue.OutcomeOf(first.ticket));  // still printing
  EXPECT_EQ(queue.Hand("a", "ficha 1", [&] { return printer(1); }).outcome.kind,
            Kind::kAlreadyPending);
  there = false;  // b's session ends while its print waits behind a's
  std::optional<PrintOutcome> a, b;
  for (int i = 0; i < 200 && !(a && b); ++i) {
    std::this_thread::sleep_for(20ms);
    a = queue.OutcomeOf(first.ticket);
    b = queue.OutcomeOf(second.ticket);
  }
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->kind, Kind::kPrinted);
  EXPECT_EQ(b->kind, Kind::kOwnerLeft);
  EXPECT_EQ(printer.done, 1) << "the print of the session that ended was started";
  std::lock_guard lock(log_mutex);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Impressão ficha 2: não iniciada, a sessão que a pediu terminou"}));
}

TEST(PrintQueue, OutcomesBecomeTheReceptionistsMessages) {
  EXPECT_EQ(printing::OutcomeMessage({Kind::kPrinted, "PDF"}),
            "Ficha enviada para a impressora PDF");
  const std::string spooled = printing::OutcomeMessage({Kind::kSpooled, "/srv/spool/x.pdf"});
  EXPECT_EQ(spooled.rfind("Nenhuma impressora configurada", 0), 0u) << spooled;
  EXPECT_NE(spooled.find("NÃO foi impressa"), std::string::npos) << spooled;
  // Where it went, in words; the file only in the operator's line.
  EXPECT_NE(spooled.find("computador servidor da clínica"), std::string::npos) << spooled;
  EXPECT_EQ(spooled.find('/'), std::string::npos) << spooled;
  EXPECT_EQ(printing::OperatorLine({Kind::kSpooled, "/srv/spool/x.pdf"}, "ficha 9"),
            "Impressão ficha 9: sem impressora configurada, ficou em /srv/spool/x.pdf");
  EXPECT_EQ(printing::OperatorLine({Kind::kPrinted, "PDF"}, "ficha 9"), "");
  const std::string ended = printing::OutcomeMessage({Kind::kTimedOut, "/usr/bin/impressor"});
  EXPECT_EQ(ended.rfind("A impressora não respondeu em 20 segundos", 0), 0u) << ended;
  EXPECT_EQ(ended.find('/'), std::string::npos) << ended;
  EXPECT_STREQ(printing::OutcomeIcon({Kind::kTimedOut, ""}), "error");
  const std::string failed = printing::OutcomeMessage({Kind::kFailed, "lp recusou"});
  EXPECT_EQ(failed.find("Ficha enviada"), std::string::npos);
  EXPECT_NE(failed.find("lp recusou"), std::string::npos);
}

// A day sheet is a print of its own: pending beside an appointment's record
// sheet of the same session, refused again while it waits; its messages
// name the day sheet.
TEST(PrintQueue, ADaySheetIsQueuedByItsNameAndToldAsADaySheet) {
  SlowPrinter printer{300ms};
  printing::PrintQueue queue(2, [&](int slot) { return printer(slot); });
  std::thread first([&] {
    EXPECT_EQ(queue.Send("a", "--dia 14/12/2026 todos", 10s, [&] { return printer(7); }).detail,
              "impressora-7");
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(queue.Send("a", "--dia 14/12/2026 todos", 10s, [&] { return printer(8); }).kind,
            Kind::kAlreadyPending);
  EXPECT_EQ(queue.Send("a", 1, 10s).kind, Kind::kPrinted);  // the record sheet of slot 1
  first.join();

  using printing::PrintedSheet;
  struct Case {
    PrintOutcome outcome;
    const char* starts;
  };
  for (const Case& c :
       {Case{{Kind::kPrinted, "PDF"}, "Folha do dia enviada para a impressora PDF"},
        Case{{Kind::kSpooled, "/srv/spool/dia.pdf"},
             "Nenhuma impressora configurada: a folha do dia NÃO foi impressa"},
        Case{{Kind::kNoSuchSlot, "O médico de código 9 não existe"},
             "O médico de código 9 não existe; nada foi impresso."},
        Case{{Kind::kAlreadyPending, ""}, "Esta folha do dia já está sendo enviada"},
        Case{{Kind::kFailed, "lp recusou"},
             "Não foi possível imprimir a folha do dia: lp recusou"}}) {
    const std::string text = printing::OutcomeMessage(c.outcome, PrintedSheet::kDaySheet);
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
  }
  EXPECT_STREQ(printing::OutcomeIcon({Kind::kPrinted, ""}), "success");
  EXPECT_STREQ(printing::OutcomeIcon({Kind::kNotStarted, ""}), "error");
  EXPECT_STREQ(printing::OutcomeIcon({Kind::kSpooled, ""}), "warning");
}

}  // namespace

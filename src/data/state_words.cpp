// The table of an appointment's states (see state_words.h).
#include "data/state_words.h"

#include "rtl/strings.h"

namespace data {
namespace {

struct StateWords {
  std::string_view code;     // as stored
  std::string_view label;    // the desk's word
  std::string_view caption;  // the details dialog's words before " às hh:nn"
  bool caption_has_time;
  const char* stamp_column;  // stamped when the state is reached, or nullptr
};

constexpr StateWords kStates[] = {
    {"marcada", "Marcada", "Marcada", false, nullptr},
    {"chegou", "Chegou", "Chegou", true, "HORACHEGADA"},
    {"atendimento", "Em atendimento", "Em atendimento desde", true, "HORAINICIO"},
    {"finalizada", "Finalizada", "Finalizada", true, "HORAFIM"},
    {"faltou", "Faltou", "Faltou", false, nullptr},
    {"desmarcada", "Desmarcada", "Desmarcada", true, nullptr},
};

const StateWords* Find(std::string_view code) {
  for (const StateWords& s : kStates)
    if (s.code == code) return &s;
  return nullptr;
}

// A stored state as the screens read it: trailing blanks dropped, empty and
// the old "MC" being "marcada".
std::string_view Normalized(std::string_view stored) {
  while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
  if (stored.empty() || stored == "MC") return "marcada";
  return stored;
}

}  // namespace

bool IsAppointmentState(std::string_view state) {
  return Find(state) != nullptr;
}

namespace {

// The place along the consultation's way; -1 off it (faltou, desmarcada).
int Rank(std::string_view state) {
  if (state == "marcada") return 0;
  if (state == "chegou") return 1;
  if (state == "atendimento") return 2;
  if (state == "finalizada") return 3;
  return -1;
}

}  // namespace

bool StateMoveApplies(std::string_view from, std::string_view to) {
  if (from == to || from == "desmarcada") return false;
  if (to == "faltou") return from == "marcada";
  if (to == "desmarcada") return from == "marcada" || from == "chegou" || from == "faltou";
  if (from == "faltou") return to == "chegou";
  return Rank(to) >= 0;
}

bool IsStateMoveBack(std::string_view from, std::string_view to) {
  if (from == "faltou") return true;
  return Rank(to) >= 0 && Rank(from) >= 0 && Rank(to) < Rank(from);
}

std::string StateOrBooked(std::string_view stored) {
  return stored.empty() ? std::string("marcada") : std::string(stored);
}

std::string StateLabel(std::string_view stored) {
  const std::string_view state = Normalized(stored);
  const StateWords* s = Find(state);
  return std::string(s ? s->label : state);
}

std::string StateCaption(std::string_view state, std::string_view time_of_state) {
  const StateWords* s = Find(state);
  if (!s) s = &kStates[0];
  if (!s->caption_has_time) return std::string(s->caption);
  // Without its time the state reads as its label ("Em atendimento", not a
  // dangling "desde").
  if (time_of_state.empty()) return std::string(s->label);
  std::string out(s->caption);
  out += " às ";
  out += time_of_state;
  return out;
}

std::string StateInHistory(std::string_view stored) {
  const std::string_view state = Normalized(stored);
  const StateWords* s = Find(state);
  return s ? rtl::LowerAscii(s->label) : std::string(state);
}

const char* StateStampColumn(std::string_view state) {
  const StateWords* s = Find(state);
  return s ? s->stamp_column : nullptr;
}

const char* StateTimeColumn(std::string_view state) {
  const char* stamp = StateStampColumn(state);
  return stamp ? stamp : "ESTADOEM";
}

}  // namespace data

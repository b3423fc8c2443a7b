// The settings' working hours as the booking rules read them: a time
// outside them, or off the doctor's slots counted from the first hour, is
// refused with a message naming the hours or the slots; the settings'
// record without hours refuses nothing.
#include <gtest/gtest.h>

#include <string>

#include "pages/common/working_days.h"
#include "rtl/datetime.h"

namespace {

rtl::TDateTime At(int h, int m) {
  return rtl::EncodeTime(h, m, 0, 0);
}

TEST(WorkingHours, TimesOutsideTheHoursOrOffTheSlotsAreRefused) {
  const pages::WorkingHours hours{true, 8 * 3600, 18 * 3600};
  struct Case {
    int h, m, slot;
    const char* starts;  // "" when the time can be booked
  };
  for (const Case& c : {Case{8, 0, 30, ""}, Case{17, 30, 30, ""}, Case{9, 40, 20, ""},
                        Case{0, 0, 30, "Fora do horário de atendimento: a agenda vai das 08:00 às 18:00."},
                        Case{7, 30, 30, "Fora do horário de atendimento"},
                        Case{18, 0, 30, "Fora do horário de atendimento"},
                        Case{10, 10, 30,
                             "10:10 não é um horário da agenda deste médico: as consultas começam a "
                             "cada 30 minutos a partir das 08:00 (por exemplo 10:00 ou 10:30)."},
                        Case{9, 50, 20, "09:50 não é um horário"}}) {
    const std::string said = pages::WorkingTimeRefusal(hours, At(c.h, c.m), c.slot);
    if (*c.starts == '\0')
      EXPECT_EQ(said, "") << c.h << ":" << c.m;
    else
      EXPECT_EQ(said.rfind(c.starts, 0), 0u) << said;
  }
  EXPECT_EQ(pages::WorkingTimeRefusal(pages::WorkingHours{}, At(0, 0), 30), "");
}

}  // namespace

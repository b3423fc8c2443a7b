// Test support: the appointment the details dialog tests show, the small
// fixture's first one (14:00 with DR. ANTÔNIO TESTE, UNIMED, CONSULTA,
// 150,50), on the date and for the patient given.
#pragma once

#include <string>
#include <utility>

#include "pages/agenda/agenda_scripts.h"

namespace agenda_test {

inline agenda::AppointmentDetails SampleDetails(std::string data, std::string paciente) {
  agenda::AppointmentDetails d;
  d.hora = "14:00";
  d.data = std::move(data);
  d.medico = "DR. ANTÔNIO TESTE";
  d.paciente = std::move(paciente);
  d.convenio = "UNIMED";
  d.tipo = "CONSULTA";
  d.valor = "150,50";
  return d;
}

}  // namespace agenda_test

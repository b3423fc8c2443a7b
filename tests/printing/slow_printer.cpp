// A stand-in printing program for the tests: it keeps the answer the real
// one gives (exit status and one line; see printing/printing_program.h) but
// prints nothing. In CLINIC_PRINT_SPOOL it writes "password" (the line read
// from its input) and then "pid", then waits a second so the test can look
// at /proc/<pid> (while a file "hold" is in that folder: until the test
// removes it, at most 60 s), then answers by its slot code: 1 printed on
// "PDF-Teste", 2 spooled, anything else failed ("sem papel").
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* spool = std::getenv("CLINIC_PRINT_SPOOL");
  if (!spool) return 1;
  std::string password;
  std::getline(std::cin, password);
  {
    std::ofstream(std::string(spool) + "/password") << password;
    std::ofstream(std::string(spool) + "/pid.tmp") << getpid();
  }
  std::rename((std::string(spool) + "/pid.tmp").c_str(), (std::string(spool) + "/pid").c_str());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string hold = std::string(spool) + "/hold";
  for (int i = 0; i < 600 && std::ifstream(hold).good(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string slot = argv[1];
  if (slot == "1") {
    std::printf("PDF-Teste\n");
    return 0;
  }
  if (slot == "2") {
    std::printf("%s/consulta-2.pdf\n", spool);
    return 4;
  }
  std::printf("sem papel\n");
  return 1;
}

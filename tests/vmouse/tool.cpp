// qz_vmouse: the virtual mouse from a shell, for the end-to-end tests.
//
//   qz_vmouse install INF   installs the device (vmouse.inf beside vmouse.sys); exit 0 once
//                           its HID interface is present
//   qz_vmouse remove        unplugs it
//   qz_vmouse serve [INF]   serves the simulated mouse as its firmware and takes one command a
//                           line on standard input, answering "ok" or "failed" on a line:
//                             buttons MASK       emits the vendor button report (hex mask)
//                             emit HEX...        emits an input report of these bytes
//                             busy on|off        every poll shows busy
//                             never-answer on|off  requests are taken, replies never ready
//                             garbage on|off     every poll answers noise
//                             unplug | plug      removes the device / installs it again
//                             quit
//                           "ready" is printed once it serves.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "vmouse/host.h"

namespace {

bool parse_on(std::istringstream& in, bool* on) {
  std::string word;
  in >> word;
  *on = word == "on";
  return word == "on" || word == "off";
}

bool run_command(const std::string& line, qz::vmouse::VirtualMouse& vm) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  bool on = false;
  if (verb == "buttons") {
    unsigned mask = 0;
    in >> std::hex >> mask;
    return !in.fail() &&
           qz::vmouse::emit(qz::vmouse::buttons_report(static_cast<std::uint8_t>(mask)));
  }
  if (verb == "emit") {
    qz::vmouse::InputReport report{};
    unsigned byte = 0;
    std::size_t count = 0;
    while (count < report.size() && in >> std::hex >> byte) {
      report[count++] = static_cast<std::uint8_t>(byte);
    }
    return count > 0 && qz::vmouse::emit(report);
  }
  if (verb == "busy" && parse_on(in, &on)) return vm.mouse.set_never_ready(on), true;
  if (verb == "never-answer" && parse_on(in, &on)) return vm.mouse.set_reply_never_ready(on), true;
  if (verb == "garbage" && parse_on(in, &on)) return vm.mouse.set_garbage(on), true;
  if (verb == "unplug")
    return qz::vmouse::remove() && qz::vmouse::wait_present(false, std::chrono::seconds(10));
  if (verb == "plug") return qz::vmouse::plug();
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"install" && argc > 2) return qz::vmouse::install(argv[2]) ? 0 : 1;
  if (command == L"remove") return qz::vmouse::remove() ? 0 : 1;
  if (command != L"serve") {
    std::fputs("usage: qz_vmouse install INF | remove | serve [INF]\n", stderr);
    return 2;
  }
  if (argc > 2) qz::vmouse::set_inf(argv[2]);
  qz::vmouse::VirtualMouse vm;
  if (!vm.firmware.serving()) return 1;
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line) && line != "quit") {
    std::cout << (run_command(line, vm) ? "ok" : "failed") << std::endl;
  }
  return 0;
}

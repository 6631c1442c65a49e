// quorvane-devservice: the development service as a program, for scripts/run
// and for trying the application by hand.
#include "admin_scenarios.h"
#include "community_state.h"
#include "dev_service.h"
#include "library_scenarios.h"
#include "practice_scenarios.h"
#include "settings_scenarios.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {
// The signal handler may do little more than write such a flag, so it only sets it. The waiting
// loop in main and the console thread read it to know when to end.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

// Reads the arguments, builds the demo data, starts listening, then waits for a signal. The exit
// status is 2 for a bad argument, an unreadable fault file or a missing token account, 1 when the
// port cannot be opened, and 0 after a signal.
int main(int argc, char** argv) {
  int port = 0;
  bool demo = false;
  std::string portFile;
  std::string host = "127.0.0.1";
  std::string demoPassword;
  std::string tokenFile;
  std::string tokenAccount = dev::DevService::demoEmail();
  std::string scenario;
  std::vector<dev::Fault> faults;
  // Faults are collected here because the service is created only after the arguments are read. A
  // malformed one ends the program, so a script never runs without a fault it asked for.
  const auto addFault = [&faults](const std::string& text) {
    std::string error;
    std::optional<dev::Fault> fault = dev::parseFault(text, error);
    if (!fault) {
      std::cerr << "fault \"" << text << "\": " << error << "\n";
      std::exit(2);
    }
    faults.push_back(std::move(*fault));
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the value after the current option and moves i onto it, so the loop's own ++i steps
    // past it. For "--port 8080" the next round starts after "8080", which is never read as an
    // option.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value for " << arg << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port")
      port = std::stoi(next());
    else if (arg == "--demo")
      demo = true;
    else if (arg == "--port-file")
      portFile = next();
    else if (arg == "--demo-password")
      demoPassword = next();
    else if (arg == "--token-file")
      tokenFile = next();
    else if (arg == "--token-account")
      tokenAccount = next();
    else if (arg == "--scenario")
      scenario = next();
    else if (arg == "--fault")
      addFault(next());
    else if (arg == "--fault-file") {
      const std::string path = next();
      std::ifstream file(path);
      if (!file) {
        std::cerr << "cannot read " << path << "\n";
        return 2;
      }
      // One fault a line; blank lines and lines that begin with "#" are skipped.
      for (std::string line; std::getline(file, line);) {
        // Counting "\r" as blank skips the empty lines of a file with CRLF endings. The first test
        // also makes sure that the second lookup finds a character to index; "#" may be indented.
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
          continue;
        addFault(line);
      }
    } else {
      std::cerr << "usage: quorvane-devservice [--port N] [--demo] [--port-file PATH] [--demo-password TEXT]"
                   " [--token-file PATH [--token-account EMAIL]]"
                   " [--fault 'METHOD PATH STATUS [once|times=N] [after-handling] [delay=MS]']... [--fault-file PATH]"
                   " [--scenario library-empty|library-many|folder-many|vocabulary-many|settings-quota-full"
                   "|settings-quota-high"
                   "|practice-empty|practice-many|practice-review-card|admin-empty|admin-many"
                   "|community-many|settings-empty|settings-many|studio-many]\n";
      return 2;
    }
  }
  dev::DevService service;
  if (!demoPassword.empty()) service.setDemoPassword(demoPassword);
  // A scenario changes the demo data, so it implies --demo.
  if (!scenario.empty() && !dev::isLibraryScenario(scenario) && !dev::isPracticeScenario(scenario) &&
      !dev::isAdminScenario(scenario) && !dev::isCommunityScenario(scenario) && !dev::isSettingsScenario(scenario)) {
    std::cerr << "unknown scenario " << scenario << "\n";
    return 2;
  }
  // Seeding comes before the scenarios, which alter accounts that must already exist:
  // applyPracticeScenario, for one, returns false when the demo account is missing.
  if (demo || !scenario.empty()) service.seedDemo();
  for (dev::Fault& fault : faults) {
    // Printed before the move below, which leaves the fault's strings unspecified. An empty method
    // is shown as "*".
    std::cout << "Fault: " << (fault.method.empty() ? "*" : fault.method) << " " << fault.pathRegex << " "
              << fault.status << (fault.afterHandling ? " after handling" : "")
              << (fault.times > 0 ? " " + std::to_string(fault.times) + " time(s)" : "") << std::endl;
    service.addFault(std::move(fault));
  }
  if (dev::isLibraryScenario(scenario)) dev::applyLibraryScenario(service, scenario);
  if (dev::isPracticeScenario(scenario)) dev::applyPracticeScenario(service, scenario);
  if (dev::isAdminScenario(scenario)) dev::applyAdminScenario(service, scenario);
  if (dev::isCommunityScenario(scenario)) dev::applyCommunityScenario(service, scenario);
  if (dev::isSettingsScenario(scenario)) dev::applySettingsScenario(service, scenario);
  // The scenarios are in place before listening starts, so the first request finds their data. The
  // result is kept because port stays 0 without --port; the port file and "online" both use bound.
  const int bound = service.start(port, host);
  if (bound <= 0) {
    std::cerr << "could not listen on port " << port << "\n";
    return 1;
  }
  std::cout << "Development service listening on " << service.baseUrl() << std::endl;
  // A signed-in session for scripts that look at the application (screenshots):
  // a token of one demo account, written before the port file announces readiness.
  if (!tokenFile.empty()) {
    dev::User* user = service.findUserByEmail(tokenAccount);
    if (!user) {
      std::cerr << "no account " << tokenAccount << " (use --demo)\n";
      return 2;
    }
    // The temporary stream closes at the end of the statement, so the token is completely written
    // before the port file appears.
    std::ofstream(tokenFile) << service.issueToken(user->id) << std::flush;
  }
  if (!portFile.empty()) {
    std::ofstream(portFile) << bound << std::flush;
  }
  // "offline" on standard input stops listening (connections are refused)
  // and "online" listens again on the same port; the state stays in memory.
  // The end of the input changes nothing.
  std::thread console([&service, bound, host] {
    std::string line;
    while (!g_stop && std::getline(std::cin, line)) {
      if (line == "offline") {
        service.stop();
        std::cout << "Development service offline" << std::endl;
      } else if (line == "online") {
        if (service.start(bound, host) > 0)
          std::cout << "Development service listening on " << service.baseUrl() << std::endl;
        else
          std::cerr << "could not listen on port " << bound << " again" << std::endl;
      }
    }
  });
  // Detached rather than joined, because getline may wait on standard input for as long as it
  // stays open and a join would keep the program from ending after a signal.
  console.detach();
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Reached about 200 ms after a signal at the latest, the length of one sleep. After an "offline"
  // command this calls stop a second time.
  service.stop();
  return 0;
}

// qsotrak-sysop member: the list of member BBSes of a door server, kept in
// QSOTRAK.MBR beside the competition's files.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace qsotrak {

struct MemberRequest {
  std::string action;  // add, list, remove or secret
  std::string tag;
  std::string name;
  int callers = 4;
  int minutes = 15;
};

// Adds `member` and its commands to `app`.
CLI::App* add_member_command(CLI::App& app, MemberRequest& request);

// Carries out the request; the exit code.
int run_member(const MemberRequest& request);

}  // namespace qsotrak

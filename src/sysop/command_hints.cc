// The hints for a command line that did not parse, from the commands and
// options as they were added to the command line: a command or an option
// added later is in them by itself.
#include "sysop/command_hints.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <vector>

#include "platform/fixed_text.h"

namespace qsotrak {

namespace {

// The number of single-letter edits (insertions, deletions, changes)
// between two words, letter case aside.
size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = ascii_upper(a[i - 1]) == ascii_upper(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The first of `candidates` nearest to `word`, when it is near: at most two
// edits away, and fewer edits than the word has letters after its dashes
// (so that one short option never stands for another); empty otherwise.
std::string nearest(const std::string& word, const std::vector<std::string>& candidates) {
  const size_t letters = word.size() - std::min(word.find_first_not_of('-'), word.size());
  std::string best;
  size_t best_distance = std::min<size_t>(3, letters);
  for (const std::string& candidate : candidates) {
    const size_t d = edit_distance(word, candidate);
    if (d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  return best;
}

std::vector<const CLI::App*> commands_of(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App* command) { return !command->get_name().empty(); });
}

const CLI::App* command_named(const CLI::App& app, const std::string& word) {
  for (const CLI::App* command : commands_of(app)) {
    if (command->check_name(word)) return command;
  }
  return nullptr;
}

// The option `name` ("--format", "-o") where it was given: in the command,
// or else in the program (whose options go on after the command too).
const CLI::Option* option_named(const CLI::App& app, const CLI::App* command, const std::string& name) {
  const CLI::Option* option = command == nullptr ? nullptr : command->get_option_no_throw(name);
  return option != nullptr ? option : app.get_option_no_throw(name);
}

std::vector<std::string> option_names(const CLI::App& app, const CLI::App* command) {
  std::vector<std::string> names;
  for (const CLI::App* scope : {command, &app}) {
    if (scope == nullptr) continue;
    for (const CLI::Option* option : scope->get_options()) {
      for (const std::string& n : option->get_lnames()) names.push_back("--" + n);
      for (const std::string& n : option->get_snames()) names.push_back("-" + n);
    }
  }
  return names;
}

bool takes_value(const CLI::Option& option) { return option.get_type_size_max() > 0; }

struct Misfit {
  enum class Kind { none, no_command, unknown_command, unknown_option };
  Kind kind = Kind::none;
  std::string word;
  const CLI::App* command = nullptr;  // the command that the word came after
};

// The first wrong word of the command line, reading it as the parser does:
// options, each with its value (attached, after "=", or the next word), the
// command, and after it the command's own words.
Misfit first_misfit(const CLI::App& app, int argc, const char* const* argv) {
  const CLI::App* command = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {  // no option follows; the word after it may be the command
      if (command == nullptr && i + 1 < argc && command_named(app, argv[i + 1]) == nullptr) {
        return {Misfit::Kind::unknown_command, argv[i + 1], nullptr};
      }
      break;
    }
    if (arg.size() > 1 && arg.starts_with("--")) {
      const std::string name = arg.substr(0, arg.find('='));
      const CLI::Option* option = option_named(app, command, name);
      if (option == nullptr) return {Misfit::Kind::unknown_option, name, command};
      if (takes_value(*option) && name.size() == arg.size()) ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Short options, several in one word, the last perhaps with its value.
      for (size_t at = 1; at < arg.size(); ++at) {
        const std::string name = std::string("-") + arg[at];
        const CLI::Option* option = option_named(app, command, name);
        if (option == nullptr) return {Misfit::Kind::unknown_option, name, command};
        if (takes_value(*option)) {
          if (at + 1 == arg.size()) ++i;
          break;
        }
      }
    } else if (command == nullptr) {
      command = command_named(app, arg);
      if (command == nullptr) return {Misfit::Kind::unknown_command, arg, nullptr};
    }
  }
  return {command == nullptr ? Misfit::Kind::no_command : Misfit::Kind::none, "", command};
}

std::string command_list(const CLI::App& app) {
  std::string text = "The commands are: ";
  const std::vector<const CLI::App*> commands = commands_of(app);
  for (size_t i = 0; i < commands.size(); ++i) {
    text += commands[i]->get_name();
    text += i + 1 == commands.size() ? ".\n" : ", ";
  }
  return text;
}

}  // namespace

std::string command_line_hint(const CLI::App& app, const std::string& program, int argc,
                              const char* const* argv) {
  const Misfit misfit = first_misfit(app, argc, argv);
  std::string text = program + ": ";
  switch (misfit.kind) {
    case Misfit::Kind::none:
      return "";
    case Misfit::Kind::no_command:
      text += "A subcommand is required\n" + command_list(app);
      break;
    case Misfit::Kind::unknown_command: {
      std::vector<std::string> names;
      for (const CLI::App* command : commands_of(app)) names.push_back(command->get_name());
      const std::string near = nearest(misfit.word, names);
      text += "unknown command \"" + misfit.word + "\"" +
              (near.empty() ? "" : "; did you mean \"" + near + "\"?") + "\n" + command_list(app);
      break;
    }
    case Misfit::Kind::unknown_option: {
      const std::string near = nearest(misfit.word, option_names(app, misfit.command));
      text += "unknown option " + misfit.word + (near.empty() ? "" : "; did you mean " + near + "?") + "\n";
      break;
    }
  }
  return text + "Run " + program + " --help for more.\n";
}

}  // namespace qsotrak

// The check command: its report, and the repairs it makes under the
// competition lock, every copy written before any door's file is changed.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "door/door_log.h"
#include "platform/host.h"
#include "records/shared_files.h"
#include "sysop/check.h"
#include "sysop/file_writes.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

std::string count_of(size_t n) { return std::to_string(n) + (n == 1 ? " problem" : " problems"); }

size_t count_of_weight(const std::vector<Finding>& findings, Weight weight) {
  size_t n = 0;
  for (const Finding& f : findings) n += f.weight == weight ? 1 : 0;
  return n;
}

bool calls_for(const std::vector<Finding>& findings, Repair repair) {
  for (const Finding& f : findings) {
    if (f.repair == repair) return true;
  }
  return false;
}

// Missing files first, then damage, warnings and what normal play has not
// yet caught up.
void report(const std::vector<Finding>& findings) {
  for (Weight w : {Weight::missing, Weight::damage, Weight::warning, Weight::lag}) {
    for (const Finding& f : findings) {
      if (f.weight == w) say(f.text + "\n");
    }
  }
}

// The closing lines of a report; returns the exit code.
int conclude(const std::vector<Finding>& findings) {
  const size_t missing = count_of_weight(findings, Weight::missing);
  const size_t problems = missing + count_of_weight(findings, Weight::damage);
  if (problems == 0) {
    say("The files are sound.\n");
    return CHECK_SOUND;
  }
  say(count_of(problems) + " found.\n");
  if (missing == 0) return CHECK_DAMAGED;
  say("No door can run here: a file that it needs and does not make itself is missing.\n");
  return CHECK_NO_DOOR;
}

// The door's file `name` written whole under its .TMP name and renamed
// over it; false with errno set when a step failed, the old file in place.
bool write_whole(const char* name, std::string_view bytes) {
  return try_replace_file(name, scratch_name(name).c_str(), bytes.data(), bytes.size());
}

// The same with the first `size` bytes of `from` for its bytes, copied
// without holding them.
bool copy_whole(const char* name, File& from, uint64_t size) {
  if (!may_replace(name)) {
    errno = EACCES;
    return false;
  }
  const std::string temp = scratch_name(name);
  FileSystem& fs = host().files();
  std::unique_ptr<File> f = fs.open(temp, OpenMode::create_empty);
  if (f == nullptr) return false;
  if (!fs.copy(from, 0, *f, 0, size)) {
    const int error = errno;
    f.reset();
    fs.remove(temp);
    errno = error;
    return false;
  }
  return try_finish_replacement(std::move(f), temp.c_str(), name);
}

bool cut_file(const char* name, uint64_t size) {
  std::unique_ptr<File> f = host().files().open(name, OpenMode::read_write);
  return f != nullptr && f->truncate(size) && f->sync() && f->close();
}

// QSOTRAK.LCK's bytes, read through the lock held; none when unreadable.
std::optional<std::string> lock_file_bytes() {
  File& f = lock_file();
  const int64_t size = f.size();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (f.read_at(0, bytes.data(), bytes.size()) != size) return std::nullopt;
  return bytes;
}

// One step of a repair: a copy of a door's file, or a change to one.
struct Step {
  std::string done;     // the line said when it is done
  const char* file;     // the file it writes
  std::string changed;  // a change: the file as it is after it
  std::string left;     // a change: the file as it is without it
  std::string copy;     // a copy: what it holds
  std::function<bool()> run;
};

std::vector<Step> plan_repairs(const Snapshot& s, const WinNoteState& note,
                               const std::vector<Finding>& findings,
                               const StandingsBlock& recomputed) {
  std::vector<Step> copies;
  std::vector<Step> changes;
  if (calls_for(findings, Repair::cut_player_file)) {
    File* players = s.player_file.get();
    const uint64_t bytes = s.player_bytes;
    copies.push_back({std::string("Copied QSOTRAK.DAT to ") + PLAYER_BACKUP, PLAYER_BACKUP, "", "",
                      "QSOTRAK.DAT as it was",
                      [players, bytes] { return copy_whole(PLAYER_BACKUP, *players, bytes); }});
    const size_t records = s.player_count;
    const std::string cut = "cut to its " + std::to_string(records) + " whole records";
    changes.push_back({"Cut QSOTRAK.DAT to its " + std::to_string(records) + " whole records",
                       PLAYER_FILE, cut, "not cut; the piece after its last record is there",
                       "", [records] { return cut_file(PLAYER_FILE, records * PLAYER_RECORD_SIZE); }});
  }
  if (calls_for(findings, Repair::recompute_standings)) {
    if (s.standings_present) {
      const std::string image = s.standings_image;
      copies.push_back({std::string("Copied SYSTEM.DAT to ") + STANDINGS_BACKUP, STANDINGS_BACKUP,
                        "", "", "SYSTEM.DAT as it was",
                        [image] { return write_whole(STANDINGS_BACKUP, image); }});
    }
    uint8_t image[STANDINGS_BLOCK_SIZE];
    encode_standings(recomputed, image);
    const std::string bytes(reinterpret_cast<const char*>(image), sizeof image);
    changes.push_back({"Wrote the recomputed standings to SYSTEM.DAT", STANDINGS_FILE,
                       "the recomputed standings", "the standings as they were, not recomputed",
                       "", [bytes] { return write_whole(STANDINGS_FILE, bytes); }});
  }
  if (note.note == WinNote::damaged) {
    copies.push_back({std::string("Copied the bytes of QSOTRAK.LCK to ") + NOTE_BACKUP, NOTE_BACKUP,
                      "", "", "QSOTRAK.LCK's bytes as they were", [] {
                        const std::optional<std::string> bytes = lock_file_bytes();
                        return bytes && write_whole(NOTE_BACKUP, *bytes);
                      }});
    changes.push_back({"Cleared QSOTRAK.LCK of the note that no door carries out", LOCK_FILE,
                       "empty, as between wins", "the note that no door carries out is there",
                       "", [] { return lock_file().truncate(0) && lock_file().sync(); }});
  }
  copies.insert(copies.end(), changes.begin(), changes.end());
  return copies;
}

void say_list(const char* heading, const std::vector<std::string>& lines) {
  say(std::string(heading) + "\n");
  if (lines.empty()) say("  none\n");
  for (const std::string& line : lines) say("  " + line + "\n");
}

// Makes the steps in order; at a failure it says what was changed, what
// was not and where the copies are. False when a step failed.
bool carry_out(const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].run()) {
      std::string line = steps[i].done;
      line[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
      say(steps[i].done + "\n");
      log_event("check --repair: " + line);
      continue;
    }
    const std::string failure =
        std::string("cannot write ") + steps[i].file + ": " + std::strerror(errno);
    std::vector<std::string> changed;
    std::vector<std::string> left;
    std::vector<std::string> copies;
    for (size_t j = 0; j < steps.size(); ++j) {
      const Step& s = steps[j];
      const std::string file = s.file;
      if (!s.copy.empty()) {
        if (j < i) copies.push_back(file + ": " + s.copy);
      } else {
        (j < i ? changed : left).push_back(file + ": " + (j < i ? s.changed : s.left));
      }
    }
    say("The repair stopped: " + failure + "\n");
    say_list("Changed:", changed);
    say_list("Not changed:", left);
    say_list("Copies from before the repair:", copies);
    log_event("check --repair stopped: " + failure);
    host().error_write("qsotrak-sysop: " + failure + "\n");
    return false;
  }
  return true;
}

}  // namespace

int run_check(bool repair) {
  // Without the configuration this is no door's directory: a repair would
  // make its lock file here.
  const bool door_here = host().files().exists(CONFIG_FILE);
  // Read before the lock is taken: a noted win is carried out by taking it.
  const WinNoteState before = read_lock_note();
  std::optional<CompetitionLock> lock;
  if (repair && door_here) lock.emplace(SYSOP_LOCK_FAILURE);
  const WinNoteState note = lock ? read_win_note(lock_file()) : before;
  const Snapshot snapshot = read_snapshot();
  StandingsBlock recomputed;
  std::vector<Finding> findings = find_problems(snapshot, note, recomputed);
  const bool carried_out = lock && before.note == WinNote::noted;
  if (carried_out) {
    findings.insert(findings.begin(), unfinished_win_finding(before.won, snapshot.config));
  }
  report(findings);
  if (!repair) return conclude(findings);

  const size_t missing = count_of_weight(findings, Weight::missing);
  const size_t problems = missing + count_of_weight(findings, Weight::damage);
  if (missing > 0) {
    conclude(findings);
    say("Nothing was changed.\n");
    return CHECK_NO_DOOR;
  }
  if (problems > 0) say(count_of(problems) + " found.\n");
  if (carried_out) {
    say("The win noted in QSOTRAK.LCK is carried out in every file now\n");
    log_event("check --repair: carried out the win noted in QSOTRAK.LCK");
  }
  const std::vector<Step> steps = plan_repairs(snapshot, note, findings, recomputed);
  if (steps.empty() && !carried_out) {
    if (problems == 0) {
      say("The files are sound.\n");
      return CHECK_SOUND;
    }
    say("None of them can be repaired here; nothing was changed.\n");
    return CHECK_DAMAGED;
  }
  if (!carry_out(steps)) return CHECK_DAMAGED;

  std::vector<Finding> left;
  for (Finding& f : find_problems(read_snapshot(), read_win_note(lock_file()), recomputed)) {
    if (f.weight == Weight::missing || f.weight == Weight::damage) left.push_back(std::move(f));
  }
  if (left.empty()) {
    say("The files are sound now.\n");
    return CHECK_SOUND;
  }
  say(count_of(left.size()) + " left for you to mend:\n");
  report(left);
  return count_of_weight(left, Weight::missing) > 0 ? CHECK_NO_DOOR : CHECK_DAMAGED;
}

}  // namespace qsotrak

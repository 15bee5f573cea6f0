// The screens of a visit's start and end: title, rules, winner, goodbye.
//
// Each table holds the stored lines of one screen as show_screen sends them
// (each line followed by CR LF): ANSI colour and cursor sequences, printable
// ASCII and code-page-437 box bytes, every line within 80 bytes. Text is
// placed by cursor moves, and a row longer than one line goes out in pieces
// joined by a cursor save at the end of one piece and a restore at the start
// of the next.
#include "door/screens.h"

namespace qsotrak {

// The title of every door visit, all in bold cyan. Row 11 leaves
// columns 53 on for the version text.
//
//    3                                   Welcome to
//    4                           ╓──────┐  ╓────── ╓───────┐
//    5                           ║      │  ║       ║       │
//    6                           ║      │  ╙─────┐ ║       │
//    7                           ║    └┐│        │ ║       │
//    8                           ╙──────┴─ ──────┘ ╙───────┘
//    9                            ──╥── ╓────┐ ╓────┐ ╥  ┌┘
//   10                              ║   ╟───┬┘ ╟────┤ ╟──┤
//   11                              ╨   ╨   └─ ╨    ┴ ╨  └┐
//   12
//   13                         Amateur Radio Worked All States
//   14                                   Competition!
//   15
//   16                                   2026 Edition
//   17                                Brought to you by
//   18                               the QSOTRAK project
//   19                             for amateur radio BBSes
//   20                          Written for sysops everywhere
const char* const TITLE_SCREEN[] = {
    "\x1b[40m\x1b[2J\x1b[3;1H\x1b[0;1;36m\x1b[34CWelcome to",
    "\x1b[26C\xD6\xC4\xC4\xC4\xC4\xC4\xC4\xBF\x1b[2C\xD6\xC4\xC4\xC4\xC4\xC4\xC4 \xD6\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xBF",
    "\x1b[26C\xBA\x1b[6C\xB3\x1b[2C\xBA\x1b[7C\xBA\x1b[7C\xB3",
    "\x1b[26C\xBA\x1b[6C\xB3\x1b[2C\xD3\xC4\xC4\xC4\xC4\xC4\xBF \xBA\x1b[7C\xB3",
    "\x1b[26C\xBA\x1b[4C\xC0\xBF\xB3\x1b[8C\xB3 \xBA\x1b[7C\xB3",
    "\x1b[26C\xD3\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4 \xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xD3\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xD9",
    "\x1b[27C\xC4\xC4\xD2\xC4\xC4 \xD6\xC4\xC4\xC4\xC4\xBF \xD6\xC4\xC4\xC4\xC4\xBF \xD2\x1b[2C"
    "\xDA\xD9",
    "\x1b[29C\xBA\x1b[3C\xC7\xC4\xC4\xC4\xC2\xD9 \xC7\xC4\xC4\xC4\xC4\xB4 \xC7\xC4\xC4\xB4",
    "\x1b[29C\xD0\x1b[3C\xD0\x1b[3C\xC0\xC4 \xD0\x1b[4C\xC1 \xD0\x1b[2C\xC0\xBF",
    " ",
    "\x1b[24CAmateur Radio Worked All States",
    "\x1b[34CCompetition!",
    " ",
    "\x1b[34C2026 Edition",
    "\x1b[31CBrought to you by",
    "\x1b[30Cthe QSOTRAK project",
    "\x1b[28Cfor amateur radio BBSes",
    "\x1b[25CWritten for sysops everywhere\x1b[0m",
    "",
};

// The rules for a caller who has no record yet; row 24 stays free for
// the registration prompt. The eighth mode is listed as SPECIAL whatever its
// configured name.
const char* const RULES_SCREEN[] = {
    "\x1b[40m\x1b[2J\x1b[1;1H\x1b[36;40m\x1b[28CPlease READ!!",
    " ",
    "\x1b[0;1m\x1b[3CWelcome to QSOtrak. This door allows you to compete against other u\x1b[s",
    "\x1b[users",
    "\x1b[3Cin an effort to earn the Worked All States award issued by the American",
    "\x1b[3CRadio Relay League.",
    " ",
    "\x1b[3CYou may compete on all bands from 80 through 10 meters and any of the",
    "\x1b[3Cfollowing modes:",
    " ",
    "\x1b[12CCW   SSB   DIGITAL   SSTV   QRP   YL   OSCAR   SPECIAL",
    " ",
    "\x1b[3CWhen WAS has been acheived by ANY of  the users on a particular band or",
    "\x1b[3Cmode,  that band / mode is reset and the user declared the winner.  The",
    "\x1b[3Ccompetition for that band / mode begins again at that time.  All others",
    "\x1b[3Cremain in competition until WAS has been acheived.",
    " ",
    "\x1b[3CYour SysOp on this BBS has established rules  regarding the use of this",
    "\x1b[3Cdoor and the necessity for and method of verification. Only those valid",
    "\x1b[3Ccontacts ON or AFTER the beginning date will count in this competition.",
    "\x1b[0m",
    "",
};

// The heading of the winner announcement; the announcement itself goes on
// rows 10 to 15.
//
//    4    ╥  ┬ ╓───   ╥  ┬ ╓───┐ ╥   ┬ ╓───   ╓───┐   ╥  ┬ ╥ ╥┐ ┬ ╥┐ ┬ ╓─── ╓───┐
//    5    ║┌┐│ ╟──    ╟──┤ ╟───┤ ╙┐ ┌┘ ╟──    ╟───┤   ║┌┐│ ║ ║└┐│ ║└┐│ ╟──  ╟──┬┘
//    6    ╙┘└┘ ╙───   ╨  ┴ ╨   ┴  └─┘  ╙───   ╨   ┴   ╙┘└┘ ╨ ╨ └┘ ╨ └┘ ╙─── ╨  └─
const char* const WINNER_SCREEN[] = {
    "\x1b[40m\x1b[2J\x1b[4;1H\x1b[0;1;36m\x1b[3C\xD2\x1b[2C\xC2 \xD6\xC4\xC4\xC4\x1b[3C\xD2\x1b"
    "[2C\xC2 \xD6\xC4\xC4\xC4\xBF \xD2\x1b[3C\xC2 \xD6\xC4\xC4\xC4\x1b[3C\xD6\xC4\xC4\xC4\xBF"
    "\x1b[s",
    "\x1b[u\x1b[3C\xD2\x1b[2C\xC2 \xD2 \xD2\xBF \xC2 \xD2\xBF \xC2 \xD6\xC4\xC4\xC4 \xD6\xC4"
    "\xC4\xC4\xBF",
    "\x1b[3C\xBA\xDA\xBF\xB3 \xC7\xC4\xC4\x1b[4C\xC7\xC4\xC4\xB4 \xC7\xC4\xC4\xC4\xB4 \xD3\xBF "
    "\xDA\xD9 \xC7\xC4\xC4\x1b[4C\xC7\xC4\xC4\xC4\xB4\x1b[3C\xBA\xDA\xBF\xB3 \xBA \xBA\xC0\xBF"
    "\xB3 \xBA\xC0\xBF\xB3 \xC7\xC4\xC4\x1b[2C\xC7\xC4\xC4\xC2\xD9",
    "\x1b[3C\xD3\xD9\xC0\xD9 \xD3\xC4\xC4\xC4\x1b[3C\xD0\x1b[2C\xC1 \xD0\x1b[3C\xC1\x1b[2C\xC0"
    "\xC4\xD9\x1b[2C\xD3\xC4\xC4\xC4\x1b[3C\xD0\x1b[3C\xC1\x1b[3C\xD3\xD9\xC0\xD9 \xD0 \xD0 "
    "\xC0\xD9 \xD0 \xC0\xD9 \xD3\x1b[s",
    "\x1b[u\xC4\xC4\xC4 \xD0\x1b[2C\xC0\xC4\x1b[0m",
    "",
};

// The last screen of a normal visit, all in bold cyan.
//
//    5                                73 & Good Luck in
//    6                             pursuit of the coveted
//    7
//    8                                      ARRL
//    9                           ╥       ┬ ╓─────┐ ╓────────
//   10                           ║       │ ║     │ ║
//   11                           ║   ┬   │ ╟─────┤ ╙───────┐
//   12                           ║   │   │ ║     │         │
//   13                           ╙───┴───┘ ╨     ┴ ────────┘
//   14                                      AWARD
//   15
//   16                         AMATEUR RADIO WORKED ALL STATES
//   17                                   CHAMPIONSHIP!
const char* const GOODBYE_SCREEN[] = {
    "\x1b[40m\x1b[2J\x1b[5;1H\x1b[0;1;36m\x1b[31C73 & Good Luck in",
    "\x1b[28Cpursuit of the coveted",
    " ",
    "\x1b[37CARRL",
    "\x1b[26C\xD2\x1b[7C\xC2 \xD6\xC4\xC4\xC4\xC4\xC4\xBF \xD6\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
    "\x1b[26C\xBA\x1b[7C\xB3 \xBA\x1b[5C\xB3 \xBA",
    "\x1b[26C\xBA\x1b[3C\xC2\x1b[3C\xB3 \xC7\xC4\xC4\xC4\xC4\xC4\xB4 \xD3\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xBF",
    "\x1b[26C\xBA\x1b[3C\xB3\x1b[3C\xB3 \xBA\x1b[5C\xB3\x1b[9C\xB3",
    "\x1b[26C\xD3\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9 \xD0\x1b[5C\xC1 \xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xD9",
    "\x1b[37CAWARD",
    " ",
    "\x1b[24CAMATEUR RADIO WORKED ALL STATES",
    "\x1b[34CCHAMPIONSHIP!\x1b[0m",
    "",
};

}  // namespace qsotrak

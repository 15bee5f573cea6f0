// The notices: time expired, access denied, and the honor roll.
//
// Each table holds the stored lines of one screen as show_screen sends them
// (each line followed by CR LF): ANSI colour and cursor sequences, printable
// ASCII and code-page-437 box bytes, every line within 80 bytes. Text is
// placed by cursor moves, and a row longer than one line goes out in pieces
// joined by a cursor save at the end of one piece and a restore at the start
// of the next.
#include "door/screens.h"

namespace qsotrak {

// Shown when the caller's time is up.
//
//    5 ───╥───                ╥
//    6    ║                   ║
//    7    ║    ╥ ╥┐ ┌┐ ╓───   ║      ╥ ╥┐ ┌┐ ╥ ──╥──
//    8    ║    ║ ║└─┘│ ╟──    ║      ║ ║└─┘│ ║   ║
//    9    ╨    ╨ ╨   ┴ ╙───   ╙───── ╨ ╨   ┴ ╨   ╨
//   10
//   11       ─────────────────────────────────────────
//   12
//   13                      ╓─────
//   14                      ║
//   15                      ╟────  ╙┐  ┌┘ ╓───┐ ╥ ╓───┐ ╓─── ╥──┐
//   16                      ║       └┐┌┘  ╟───┘ ║ ╟──┬┘ ╟──  ║  └┐
//   17                      ╙───── ┌─┘└─┐ ╨     ╨ ╨  └─ ╙─── ╨───┘
const char* const TIME_EXPIRED_SCREEN[] = {
    "\x1b[40m\x1b[2J\x1b[5;1H\x1b[0;31m\xC4\xC4\xC4\xD2\xC4\xC4\xC4\x1b[16C\xD2",
    "\x1b[3C\xBA\x1b[19C\xBA",
    "\x1b[3C\xBA\x1b[4C\xD2 \xD2\xBF \xDA\xBF \xD6\xC4\xC4\xC4\x1b[3C\xBA\x1b[6C\xD2 \xD2\xBF "
    "\xDA\xBF \xD2 \xC4\xC4\xD2\xC4\xC4",
    "\x1b[3C\xBA\x1b[4C\xBA \xBA\xC0\xC4\xD9\xB3 \xC7\xC4\xC4\x1b[4C\xBA\x1b[6C\xBA \xBA\xC0"
    "\xC4\xD9\xB3 \xBA\x1b[3C\xBA",
    "\x1b[3C\xD0\x1b[4C\xD0 \xD0\x1b[3C\xC1 \xD3\xC4\xC4\xC4\x1b[3C\xD3\xC4\xC4\xC4\xC4\xC4 "
    "\xD0 \xD0\x1b[3C\xC1 \xD0\x1b[3C\xD0",
    " ",
    "\x1b[1;37m\x1b[6C\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4",
    " ",
    "\x1b[0;34m\x1b[21C\xD6\xC4\xC4\xC4\xC4\xC4",
    "\x1b[21C\xBA",
    "\x1b[21C\xC7\xC4\xC4\xC4\xC4\x1b[2C\xD3\xBF\x1b[2C\xDA\xD9 \xD6\xC4\xC4\xC4\xBF \xD2 \xD6"
    "\xC4\xC4\xC4\xBF \xD6\xC4\xC4\xC4 \xD2\xC4\xC4\xBF",
    "\x1b[21C\xBA\x1b[7C\xC0\xBF\xDA\xD9\x1b[2C\xC7\xC4\xC4\xC4\xD9 \xBA \xC7\xC4\xC4\xC2\xD9 "
    "\xC7\xC4\xC4\x1b[2C\xBA\x1b[2C\xC0\xBF",
    "\x1b[21C\xD3\xC4\xC4\xC4\xC4\xC4 \xDA\xC4\xD9\xC0\xC4\xBF \xD0\x1b[5C\xD0 \xD0\x1b[2C\xC0"
    "\xC4 \xD3\xC4\xC4\xC4 \xD0\xC4\xC4\xC4\xD9",
    " ",
    "\x1b[0m",
    "",
};

// Shown to a caller whom sign-on refuses.
//
//    7                                      Please
//    8
//    9    ╓─────                                     ╓─────            ╓─────┐
//   10    ║                                          ║                 ║     │
//   11    ║      ╓──┐ ╥┐  ┬ ──╥── ╓──┐ ╓─── ──╥──    ╙────┐ ╥   ┬ ╓─── ║     │ ╓───┐
//   12    ║      ║  │ ║└┐ │   ║   ╟──┤ ║      ║           │ ╙─┬─┘ ╙──┐ ║     │ ╟───┘
//   13    ╙───── ╙──┘ ╨  └┘   ╨   ╨  ┴ ╙───   ╨      ─────┘   │   ───┘ ╙─────┘ ╨
//   14
//   15
//   16                           for access to this competition
const char* const ACCESS_DENIED_SCREEN[] = {
    "\x1b[40m\x1b[2J\x1b[7;1H\x1b[0;1m\x1b[37CPlease",
    " ",
    "\x1b[36m\x1b[3C\xD6\xC4\xC4\xC4\xC4\xC4\x1b[37C\xD6\xC4\xC4\xC4\xC4\xC4\x1b[12C\xD6\xC4"
    "\xC4\xC4\xC4\xC4\xBF",
    "\x1b[3C\xBA\x1b[42C\xBA\x1b[17C\xBA\x1b[5C\xB3",
    "\x1b[3C\xBA\x1b[6C\xD6\xC4\xC4\xBF \xD2\xBF\x1b[2C\xC2 \xC4\xC4\xD2\xC4\xC4 \xD6\xC4\xC4"
    "\xBF \xD6\xC4\xC4\xC4 \xC4\xC4\xD2\xC4\xC4\x1b[4C\xD3\xC4\xC4\xC4\xC4\xBF \xD2\x1b[3C\xC2 "
    "\xD6\xC4\xC4\xC4 \xBA\x1b[5C\xB3 \xD6\xC4\xC4\xC4\xBF",
    "\x1b[3C\xBA\x1b[6C\xBA\x1b[2C\xB3 \xBA\xC0\xBF \xB3\x1b[3C\xBA\x1b[3C\xC7\xC4\xC4\xB4 \xBA"
    "\x1b[6C\xBA\x1b[11C\xB3 \xD3\xC4\xC2\xC4\xD9 \xD3\xC4\xC4\xBF \xBA\x1b[5C\xB3 \xC7\xC4\xC4"
    "\xC4\xD9",
    "\x1b[3C\xD3\xC4\xC4\xC4\xC4\xC4 \xD3\xC4\xC4\xD9 \xD0\x1b[2C\xC0\xD9\x1b[3C\xD0\x1b[3C\xD0"
    "\x1b[2C\xC1 \xD3\xC4\xC4\xC4\x1b[3C\xD0\x1b[6C\xC4\xC4\xC4\xC4\xC4\xD9\x1b[3C\xB3\x1b[3C"
    "\xC4\xC4\xC4\xD9 \xD3\xC4\xC4\xC4\xC4\x1b[s",
    "\x1b[u\xC4\xD9 \xD0",
    " ",
    " ",
    "\x1b[37m\x1b[26Cfor access to this competition\x1b[0m",
    "",
};

// The honor roll; the leaders' values go in at columns 16 and 61 of
// rows 12 to 19, the overall leader on row 10, and the configured name of
// the eighth mode over SPECIAL.
//
//    1                          ╥     ┬ ╓─────┐ ╓──────
//    2                          ║     │ ║     │ ║
//    3                          ║  ┬  │ ╟─────┤ ╙─────┐
//    4                          ║  │  │ ║     │       │
//    5                          ╙──┴──┘ ╨     ┴ ──────┘
//    6               ╥  ┬ ╓──┐ ╥┐  ┬ ╓──┐ ╓──┐   ╓──┐ ╓──┐ ╥    ╥
//    7               ╟──┤ ║  │ ║└┐ │ ║  │ ╟─┬┘   ╟─┬┘ ║  │ ║    ║
//    8               ╨  ┴ ╙──┘ ╨  └┘ ╙──┘ ╨ └─   ╨ └─ ╙──┘ ╙─── ╙───
//    9                              Overall Leader
//   10
//   11
//   12    80 Meters :                                  CW        :
//   13    40 Meters :                                  SSB       :
//   14    30 Meters :                                  DIGITAL   :
//   15    20 Meters :                                  SSTV      :
//   16    17 Meters :                                  QRP       :
//   17    15 Meters :                                  YL        :
//   18    12 Meters :                                  OSCAR     :
//   19    10 Meters :                                  SPECIAL   :
//   20
//   21
//   22            QSOTRAK Worked All States door - 2026 - the QSOTRAK project
const char* const HONOR_ROLL_SCREEN[] = {
    "\x1b[40m\x1b[2J\x1b[1;1H\x1b[0;1;36m\x1b[25C\xD2\x1b[5C\xC2 \xD6\xC4\xC4\xC4\xC4\xC4\xBF "
    "\xD6\xC4\xC4\xC4\xC4\xC4\xC4",
    "\x1b[25C\xBA\x1b[5C\xB3 \xBA\x1b[5C\xB3 \xBA",
    "\x1b[25C\xBA\x1b[2C\xC2\x1b[2C\xB3 \xC7\xC4\xC4\xC4\xC4\xC4\xB4 \xD3\xC4\xC4\xC4\xC4\xC4"
    "\xBF",
    "\x1b[25C\xBA\x1b[2C\xB3\x1b[2C\xB3 \xBA\x1b[5C\xB3\x1b[7C\xB3",
    "\x1b[25C\xD3\xC4\xC4\xC1\xC4\xC4\xD9 \xD0\x1b[5C\xC1 \xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    "\x1b[14C\xD2\x1b[2C\xC2 \xD6\xC4\xC4\xBF \xD2\xBF\x1b[2C\xC2 \xD6\xC4\xC4\xBF \xD6\xC4\xC4"
    "\xBF\x1b[3C\xD6\xC4\xC4\xBF \xD6\xC4\xC4\xBF \xD2\x1b[4C\xD2",
    "\x1b[14C\xC7\xC4\xC4\xB4 \xBA\x1b[2C\xB3 \xBA\xC0\xBF \xB3 \xBA\x1b[2C\xB3 \xC7\xC4\xC2"
    "\xD9\x1b[3C\xC7\xC4\xC2\xD9 \xBA\x1b[2C\xB3 \xBA\x1b[4C\xBA",
    "\x1b[14C\xD0\x1b[2C\xC1 \xD3\xC4\xC4\xD9 \xD0\x1b[2C\xC0\xD9 \xD3\xC4\xC4\xD9 \xD0 \xC0"
    "\xC4\x1b[3C\xD0 \xC0\xC4 \xD3\xC4\xC4\xD9 \xD3\xC4\xC4\xC4 \xD3\xC4\xC4\xC4",
    "\x1b[37m\x1b[29COverall Leader",
    " ",
    " ",
    "\x1b[3C80 Meters :\x1b[34CCW\x1b[8C:",
    "\x1b[3C40 Meters :\x1b[34CSSB\x1b[7C:",
    "\x1b[3C30 Meters :\x1b[34CDIGITAL\x1b[3C:",
    "\x1b[3C20 Meters :\x1b[34CSSTV\x1b[6C:",
    "\x1b[3C17 Meters :\x1b[34CQRP\x1b[7C:",
    "\x1b[3C15 Meters :\x1b[34CYL\x1b[8C:",
    "\x1b[3C12 Meters :\x1b[34COSCAR\x1b[5C:",
    "\x1b[3C10 Meters :\x1b[34CSPECIAL\x1b[3C:",
    " ",
    " ",
    "\x1b[30m\x1b[11CQSOTRAK Worked All States door - 2026 - the QSOTRAK project\x1b[0m",
    "",
};

}  // namespace qsotrak

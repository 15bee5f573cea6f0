// Placeholder: replaced by the module's implementation.
#include "door/terminal_output.h"
namespace qsotrak {
Color current_color{};
bool ansi_mode() { return false; }
void set_color(int16_t, int16_t, int16_t) {}
void goto_xy(int, int) {}
void clear_screen() {}
void out_printf(const char*, ...) {}
void show_screen(ScreenTable) {}
void send_text(const char*) {}
}  // namespace qsotrak

// Placeholder: replaced by the module's implementation.
#include "door/keyboard_input.h"
namespace qsotrak {
int16_t get_key() { return TIME_EXPIRED_KEY; }
char* input_line(char* buffer) { buffer[0] = 0; return buffer; }
int16_t prompt_key(int, int, const char*, ...) { return TIME_EXPIRED_KEY; }
void delay_ticks(int16_t) {}
}  // namespace qsotrak

// Placeholder: replaced by the module's implementation.
#include "door/serial_port.h"
namespace qsotrak {
DoorState door_state{};
uint16_t port_base_of(int) { return 0; }
void door_open() {}
void door_close() {}
int tx_ready() { return 16; }
bool rx_ready() { return false; }
uint8_t rx_byte() { return 0; }
void carrier_check() {}
bool session_over() { return door_state.session_end_time <= 0; }
void end_session() { door_state.session_end_time = 0; }
}  // namespace qsotrak

// Ticket dispenser: a timer toggles the status bit every period while the
// motor runs; each toggle into the dispensed level counts one ticket and
// lights keyboard LED 2.
#include "devices/ticket.h"

#include "common.h"
#include "timer.h"
#include "video.h"
#include "base/reset.h"

namespace {

// Models a ticket dispenser as one status bit flipped by a timer while the motor is on. A port
// write starts or stops the motor, the timer callback flips the bit, re-arms itself and counts
// tickets, and a port read returns the bit. The start function must run first, since it sets the
// active levels and creates the timer.
constexpr int ACTIVE_BIT = 0x80;
constexpr int TICKET_LED = 2;

struct Dispenser {
    int period_ms;
    int motor_on;
    int dispensed;
    int not_dispensed;
    int status;
    bool power;
    Timer *timer;
};

Dispenser ticket;

void ticket_pulse(int)
{
    if (ticket.power) {
        ticket.status ^= ACTIVE_BIT;
        timer_arm(ticket.timer, ticket.period_ms / 1000.0, 0, 0);
    }
    if (ticket.status == ticket.dispensed) {
        set_led_status(TICKET_LED, 1);
        dispensed_tickets++;
    } else {
        set_led_status(TICKET_LED, 0);
    }
}

}  // namespace

void ticket_dispenser_reset_state()
{
    ticket = Dispenser{};
}
MODULE_RESET(ticket_dispenser_reset_state);

void ticket_dispenser_start(int period_ms, int motor_on_high, int status_active_high)
{
    ticket.period_ms = period_ms;
    // Kept as the masked value a write must equal, so for an active-low motor writing 0x00 turns
    // it on.
    ticket.motor_on = motor_on_high ? ACTIVE_BIT : 0;
    ticket.dispensed = status_active_high ? ACTIVE_BIT : 0;
    ticket.not_dispensed = ticket.dispensed ^ ACTIVE_BIT;
    ticket.status = ticket.not_dispensed;
    ticket.power = false;
    dispensed_tickets = 0;
    ticket.timer = timer_new(ticket_pulse);
}

UINT8 ticket_dispenser_r(UINT32)
{
    return (UINT8)ticket.status;
}

void ticket_dispenser_w(UINT32, UINT8 data)
{
    if ((data & ACTIVE_BIT) == ticket.motor_on) {
        // Repeating motor-on must not re-arm the timer, or frequent writes would keep postponing
        // the next flip.
        if (!ticket.power) {
            if (ticket.timer)
                timer_arm(ticket.timer, ticket.period_ms / 1000.0, 0, 0);
            ticket.power = true;
            ticket.status = ticket.not_dispensed;
        }
    } else if (ticket.power) {
        if (ticket.timer)
            timer_arm(ticket.timer, TIME_NEVER, 0, 0);
        set_led_status(TICKET_LED, 0);
        ticket.power = false;
    }
}

// Ticket dispenser: motor on and off, status pulses, LED 2 and the ticket
// count, under both polarities.
#include "common.h"
#include "device_fixture.h"
#include "devices/ticket.h"
#include "video.h"


namespace {

// Each test starts the dispenser with a period in milliseconds, switches the motor through bit 7
// of a write and steps time in seconds, then checks the status bit, LED and ticket count. The
// steps stop at least a millisecond to one side of an expiry, so no result hangs on the exact
// moment.
class TicketTest : public DeviceTest {
protected:
    bool led() const { return (vh_led_status_bits() >> 2) & 1; }
};

TEST_F(TicketTest, PulsesCountTicketsAndLightLed)
{
    dispensed_tickets = 9;
    ticket_dispenser_start(100, 1, 1);
    EXPECT_EQ(dispensed_tickets, 0);
    EXPECT_EQ(ticket_dispenser_r(0), 0x00);

    ticket_dispenser_w(0, 0x80);
    advance(0.099);
    EXPECT_EQ(ticket_dispenser_r(0), 0x00);
    advance(0.002);
    EXPECT_EQ(ticket_dispenser_r(0), 0x80);
    EXPECT_TRUE(led());
    EXPECT_EQ(dispensed_tickets, 1);

    advance(0.1);
    EXPECT_EQ(ticket_dispenser_r(0), 0x00);
    EXPECT_FALSE(led());
    EXPECT_EQ(dispensed_tickets, 1);

    // The status toggles every period, so a ticket takes two: counts rise at 100 and 300 ms.
    advance(0.1);
    EXPECT_EQ(dispensed_tickets, 2);
}

TEST_F(TicketTest, SecondMotorOnDoesNotRestartPeriod)
{
    ticket_dispenser_start(100, 1, 1);
    ticket_dispenser_w(0, 0x80);
    advance(0.06);
    // 0xff also has bit 7 set. A restart here would move the expiry from 100 to 160 ms, past the
    // check at 110.
    ticket_dispenser_w(0, 0xff);
    advance(0.05);
    EXPECT_EQ(ticket_dispenser_r(0), 0x80);
    EXPECT_EQ(dispensed_tickets, 1);
}

TEST_F(TicketTest, MotorOffStopsPulsesAndKeepsStatus)
{
    ticket_dispenser_start(100, 1, 1);
    ticket_dispenser_w(0, 0x80);
    advance(0.101);
    ASSERT_EQ(ticket_dispenser_r(0), 0x80);
    ticket_dispenser_w(0, 0x7f);
    EXPECT_FALSE(led());
    advance(1.0);
    EXPECT_EQ(ticket_dispenser_r(0), 0x80);
    EXPECT_EQ(dispensed_tickets, 1);
}

TEST_F(TicketTest, ActiveLowPolarities)
{
    // Motor runs on a 0; a dispensed ticket reads 0.
    ticket_dispenser_start(50, 0, 0);
    EXPECT_EQ(ticket_dispenser_r(0), 0x80);
    ticket_dispenser_w(0, 0x80);  // motor stays off
    advance(0.2);
    EXPECT_EQ(dispensed_tickets, 0);
    ticket_dispenser_w(0, 0x00);
    advance(0.051);
    EXPECT_EQ(ticket_dispenser_r(0), 0x00);
    EXPECT_EQ(dispensed_tickets, 1);
    EXPECT_TRUE(led());
}

}  // namespace

/*
 * The LED board's USB bridge: an ATmega328P at 16 MHz (an Uno or Nano class
 * board) that scans the board by itself from a timer interrupt and takes its
 * pictures over the serial line (docs/bridge-protocol.md).
 *
 * The board hangs on twelve lines, wired as a PC's parallel-port connector
 * would drive them: the data register's eight bits on connector pins 2-9,
 * the control register's four on strobe (pin 1), auto-feed (14), init (16)
 * and select-in (17), where strobe, auto-feed and select-in carry the
 * inverse of their bit and init the bit itself.
 *
 *   data bits 0-5  PD2-PD7   (Arduino D2-D7)
 *   data bits 6-7  PB0-PB1   (Arduino D8-D9)
 *   strobe         PC0       (A0)
 *   auto-feed      PC1       (A1)
 *   init           PC2       (A2)
 *   select-in      PC3       (A3)
 *
 * Every millisecond, to the crystal, the timer interrupt writes one row
 * exactly as the program's refresh does: the column registers cleared, the
 * row selector stepped, the left and the right column byte latched, and at
 * the next tick the data register back to 0. A scan is the bottom row up to
 * the top one, led by one more clearing of the columns, and always shows one
 * picture whole. The board is dark once no picture or keep-alive has come
 * for 2.5 s; a row is never lit for more than the tick it belongs to.
 */

#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>
#include <util/crc16.h>
#include <util/delay.h>

#define FIRMWARE_MAJOR 1
#define FIRMWARE_MINOR 0
#define PROTOCOL_VERSION 1

#define TICK_CYCLES 16000u  /* 1 ms at 16 MHz */
/* The cycle of each tick at which a row's writes begin, after the work
   that leads up to them, which takes longer in some ticks than in others. */
#define ROW_WRITES_AT 400
#define SILENCE_TICKS 2500u
/* Cycles between two register writes, about as long as a PC's port write
   takes, so the board's latches see the levels of one write settle before
   the next. */
#define WRITE_GAP_CYCLES 14

#define FRAME_MARK 0xC0
#define FRAME_ESCAPE 0xDB
#define ESCAPED_MARK 0xDC
#define ESCAPED_ESCAPE 0xDD

#define TYPE_PICTURE 'P'
#define TYPE_KEEP_ALIVE 'K'
#define TYPE_VERSION_REQUEST 'V'
#define TYPE_VERSION_ANSWER 'v'
#define PICTURE_BYTES 32

/* Control register values, as the program writes them. */
#define CONTROL_START_PULSE 247
#define CONTROL_ROW_STEP 251
#define CONTROL_LOW 0
#define CONTROL_IDLE 3
#define CONTROL_LATCH_LEFT 2
#define CONTROL_LATCH_RIGHT 1

/* The connector's levels for a control value: strobe, auto-feed and
   select-in (bits 0, 1, 3) are inverted on their pins, init (bit 2) is not. */
#define CONTROL_LEVELS(v) ((uint8_t)(((v) & 0x0F) ^ 0x0B))

static inline void control_out(uint8_t value) { PORTC = CONTROL_LEVELS(value); }

/* A data byte as the two ports' bits. */
struct data_lines {
    uint8_t d;
    uint8_t b;
};

static inline struct data_lines data_lines_of(uint8_t v) {
    struct data_lines l = {(uint8_t)(v << 2), (uint8_t)(v >> 6)};
    return l;
}

static inline void data_out(struct data_lines l) {
    PORTD = l.d;
    PORTB = l.b;
}

static inline void gap(void) { __builtin_avr_delay_cycles(WRITE_GAP_CYCLES); }

/* Both column registers take a 0 from the data register. */
static void clear_columns(void) {
    const struct data_lines zero = {0, 0};
    control_out(CONTROL_LATCH_LEFT);
    gap();
    data_out(zero);
    gap();
    control_out(CONTROL_IDLE);
    gap();
    control_out(CONTROL_LATCH_RIGHT);
    gap();
    data_out(zero);
    gap();
    control_out(CONTROL_IDLE);
    gap();
}

/* ---- The pictures: the one being scanned, and the next one. ---- */

static uint8_t pictures[2][PICTURE_BYTES];
static volatile uint8_t front;    /* the interrupt's; main writes the other */
static volatile uint8_t pending;  /* main: the other holds a new picture */
static volatile uint8_t heard;    /* main: a picture or keep-alive came */

/* The scan's state, the interrupt's alone. */
static uint8_t scanning;
static uint8_t dark;              /* silent too long: rows go out unlit */
static uint8_t next_row;          /* 0 to 15: display row 15 - next_row */
static uint16_t silent_ticks;

/* Waits until cycle ROW_WRITES_AT of the tick, to the cycle, whatever ran
   before: first until the counter has passed the mark less a step of the
   loop (a loop step is 9 cycles, so the counter was read between 0 and 8
   cycles past the mark), then those 8 less as many cycles again, one
   skipped instruction for each bit of the difference. */
static inline void align_to_row_writes(void) {
    __asm__ __volatile__(
        "1:  lds  r24, %[low]\n\t"
        "    lds  r25, %[high]\n\t"
        "    cpi  r24, lo8(%[mark])\n\t"
        "    ldi  r26, hi8(%[mark])\n\t"
        "    cpc  r25, r26\n\t"
        "    brlo 1b\n\t"
        "    ldi  r26, lo8(%[mark] + 8)\n\t"
        "    sub  r26, r24\n\t"
        "    sbrc r26, 0\n\t rjmp .+0\n\t"
        "    sbrc r26, 1\n\t rjmp .+0\n\t"
        "    sbrc r26, 1\n\t rjmp .+0\n\t"
        "    sbrc r26, 2\n\t rjmp .+0\n\t"
        "    sbrc r26, 2\n\t rjmp .+0\n\t"
        "    sbrc r26, 2\n\t rjmp .+0\n\t"
        "    sbrc r26, 2\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        "    sbrc r26, 3\n\t rjmp .+0\n\t"
        :
        : [low] "i"(_SFR_MEM_ADDR(TCNT1L)), [high] "i"(_SFR_MEM_ADDR(TCNT1H)), [mark] "i"(ROW_WRITES_AT)
        : "r24", "r25", "r26");
}

ISR(TIMER1_COMPA_vect) {
    if (heard) {
        heard = 0;
        silent_ticks = 0;
    } else if (silent_ticks < SILENCE_TICKS) {
        ++silent_ticks;
    }
    if (scanning) {
        const struct data_lines zero = {0, 0};
        data_out(zero);  /* the last row's wait is over */
        if (silent_ticks >= SILENCE_TICKS) dark = 1;
    } else if (!pending) {
        return;
    }
    if (next_row == 0) {
        /* Between two scans: a new picture starts here, or the board stops
           dark after its last scan. */
        if (pending) {
            front ^= 1;
            pending = 0;
            dark = 0;
            scanning = 1;
        }
        clear_columns();
        if (dark) {
            scanning = 0;
            dark = 0;
            return;
        }
    }
    const uint8_t* row = pictures[front] + 2 * (15 - next_row);
    const struct data_lines left = data_lines_of(dark ? 0 : row[0]);
    const struct data_lines right = data_lines_of(dark ? 0 : row[1]);
    const struct data_lines zero = {0, 0};

    align_to_row_writes();

    control_out(CONTROL_LATCH_LEFT);
    gap();
    data_out(zero);
    gap();
    control_out(CONTROL_IDLE);
    gap();
    control_out(CONTROL_LATCH_RIGHT);
    gap();
    data_out(zero);
    gap();
    control_out(CONTROL_IDLE);
    gap();
    control_out(CONTROL_ROW_STEP);
    gap();
    control_out(CONTROL_IDLE);
    gap();
    data_out(left);
    gap();
    control_out(CONTROL_LATCH_LEFT);
    gap();
    control_out(CONTROL_IDLE);
    gap();
    data_out(right);
    gap();
    control_out(CONTROL_LATCH_RIGHT);
    gap();
    control_out(CONTROL_IDLE);
    next_row = (uint8_t)((next_row + 1) & 15);
}

/* ---- The serial line, polled: the timer is the only interrupt. ---- */

#define BAUD_DIVISOR 16  /* 115200 baud (117647, 2.1 % off) with U2X */

static void serial_init(void) {
    UBRR0H = 0;
    UBRR0L = BAUD_DIVISOR;
    UCSR0A = _BV(U2X0);
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);  /* 8 data bits, no parity, 1 stop bit */
    UCSR0B = _BV(RXEN0) | _BV(TXEN0);
}

/* What is waiting to be sent, one byte whenever the transmitter has room. */
static uint8_t tx[16];
static uint8_t tx_length, tx_next;

static void tx_escaped(uint8_t b) {
    if (b == FRAME_MARK || b == FRAME_ESCAPE) {
        tx[tx_length++] = FRAME_ESCAPE;
        tx[tx_length++] = b == FRAME_MARK ? ESCAPED_MARK : ESCAPED_ESCAPE;
    } else {
        tx[tx_length++] = b;
    }
}

static void answer_version(void) {
    if (tx_next < tx_length) return;  /* one answer at a time */
    static const uint8_t body[] = {TYPE_VERSION_ANSWER, PROTOCOL_VERSION, FIRMWARE_MAJOR, FIRMWARE_MINOR};
    uint8_t crc = 0;
    tx_length = tx_next = 0;
    tx[tx_length++] = FRAME_MARK;
    for (uint8_t i = 0; i < sizeof body; ++i) {
        crc = _crc8_ccitt_update(crc, body[i]);
        tx_escaped(body[i]);
    }
    tx_escaped(crc);
    tx[tx_length++] = FRAME_MARK;
}

/* The frame being received: its body unescaped, type first, check last. */
static uint8_t body[1 + PICTURE_BYTES + 1];
static uint8_t body_length;
static uint8_t escaping, broken;
/* The latest good picture, until the interrupt has taken the one before. */
static uint8_t latest[PICTURE_BYTES];
static uint8_t latest_waiting;

static void frame_ended(void) {
    if (broken || body_length < 2) return;
    uint8_t crc = 0;
    for (uint8_t i = 0; i < body_length - 1; ++i) crc = _crc8_ccitt_update(crc, body[i]);
    if (crc != body[body_length - 1]) return;
    const uint8_t type = body[0];
    const uint8_t payload = (uint8_t)(body_length - 2);
    if (type == TYPE_PICTURE && payload == PICTURE_BYTES) {
        for (uint8_t i = 0; i < PICTURE_BYTES; ++i) latest[i] = body[1 + i];
        latest_waiting = 1;
        heard = 1;
    } else if (type == TYPE_KEEP_ALIVE && payload == 0) {
        heard = 1;
    } else if (type == TYPE_VERSION_REQUEST && payload == 0) {
        answer_version();
    }
}

static void received(uint8_t b, uint8_t line_error) {
    if (b == FRAME_MARK && !line_error) {
        frame_ended();
        body_length = 0;
        escaping = 0;
        broken = 0;
        return;
    }
    if (broken) return;
    if (line_error) {
        broken = 1;
        return;
    }
    if (escaping) {
        escaping = 0;
        if (b == ESCAPED_MARK) b = FRAME_MARK;
        else if (b == ESCAPED_ESCAPE) b = FRAME_ESCAPE;
        else {
            broken = 1;
            return;
        }
    } else if (b == FRAME_ESCAPE) {
        escaping = 1;
        return;
    }
    if (body_length == sizeof body) {
        broken = 1;
        return;
    }
    body[body_length++] = b;
}

/* ---- Power-up. ---- */

static void start_sequence(void) {
    control_out(CONTROL_START_PULSE);
    _delay_us(500);
    control_out(CONTROL_LOW);
    for (uint8_t i = 0; i < 15; ++i) {
        gap();
        control_out(CONTROL_ROW_STEP);
        _delay_us(50);
        control_out(CONTROL_LOW);
        _delay_us(50);
    }
    gap();
}

int main(void) {
    /* The lines come up as a port holding 0 in both registers drives them. */
    const struct data_lines zero = {0, 0};
    data_out(zero);
    control_out(CONTROL_LOW);
    DDRD = 0xFC;
    DDRB = 0x03;
    DDRC = 0x0F;

    start_sequence();
    clear_columns();

    serial_init();
    OCR1A = TICK_CYCLES - 1;
    TCCR1A = 0;
    TCCR1B = _BV(WGM12) | _BV(CS10);  /* clear on compare A, no prescaler */
    TIMSK1 = _BV(OCIE1A);
    sei();

    for (;;) {
        const uint8_t status = UCSR0A;
        if (status & _BV(RXC0)) {
            const uint8_t error = status & (_BV(FE0) | _BV(DOR0) | _BV(UPE0));
            received(UDR0, error);
        }
        if (tx_next < tx_length && (UCSR0A & _BV(UDRE0))) UDR0 = tx[tx_next++];
        if (latest_waiting && !pending) {
            /* The interrupt reads only the front picture, and takes this one
               at the start of its next scan. */
            uint8_t* back = pictures[front ^ 1];
            for (uint8_t i = 0; i < PICTURE_BYTES; ++i) back[i] = latest[i];
            latest_waiting = 0;
            pending = 1;
        }
    }
}

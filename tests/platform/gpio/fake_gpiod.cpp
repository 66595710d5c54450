/*
 * Takes the place of libgpiod inside the test program: each of its calls except the line look-up
 * appends a Call to the one shared State, under its mutex, and a failure is staged by setting an
 * errno there. A test clears the State with reset(), lets the port run, then drains the list with
 * takeCalls(), so it gets the calls since the last take, in order.
 */
#include "fake_gpiod.h"

#include <gpiod.h>

#include <cerrno>
#include <utility>

struct gpiod_chip {
    std::string name;
};

struct gpiod_line {
    unsigned offset = 0;
};

namespace lampgrid::fake_gpiod {

namespace {

gpiod_line lines[GPIOD_LINE_BULK_MAX_LINES];

// A null `values`, as a release passes, leaves the Call's levels empty while its offsets are still
// listed.
void record(const char* what, const gpiod_line_bulk* bulk, const int* values) {
    Call c{what, {}, {}};
    if (bulk)
        for (unsigned i = 0; i < bulk->num_lines; ++i) {
            c.offsets.push_back(bulk->lines[i]->offset);
            if (values) c.values.push_back(values[i]);
        }
    std::lock_guard lock(state().mutex);
    state().calls.push_back(std::move(c));
}

}  // namespace

State& state() {
    static State s;
    return s;
}

std::vector<Call> takeCalls() {
    std::lock_guard lock(state().mutex);
    return std::exchange(state().calls, {});
}

void reset() {
    std::lock_guard lock(state().mutex);
    state().calls.clear();
    state().openError = 0;
    state().requestError = 0;
}

}  // namespace lampgrid::fake_gpiod

using lampgrid::fake_gpiod::state;

extern "C" {

struct gpiod_chip* gpiod_chip_open_lookup(const char* descr) {
    {
        std::lock_guard lock(state().mutex);
        // Recorded before the staged error is looked at, so a failed try counts as a call too.
        state().calls.push_back({std::string("open ") + descr, {}, {}});
        if (state().openError) {
            errno = state().openError;
            return nullptr;
        }
    }
    return new gpiod_chip{descr};
}

void gpiod_chip_close(struct gpiod_chip* chip) {
    std::lock_guard lock(state().mutex);
    state().calls.push_back({"close " + chip->name, {}, {}});
    delete chip;
}

int gpiod_chip_get_lines(struct gpiod_chip*, unsigned int* offsets, unsigned int num_offsets,
                         struct gpiod_line_bulk* bulk) {
    bulk->num_lines = 0;
    for (unsigned i = 0; i < num_offsets; ++i) {
        if (offsets[i] >= state().lineCount || offsets[i] >= GPIOD_LINE_BULK_MAX_LINES) {
            errno = EINVAL;
            return -1;
        }
        // Each line sits in static storage at the index of its offset, so the pointers put in the
        // bulk stay valid after the return. That indexing is why an offset must also be below the
        // array's size, whatever lineCount says.
        lampgrid::fake_gpiod::lines[offsets[i]].offset = offsets[i];
        bulk->lines[bulk->num_lines++] = &lampgrid::fake_gpiod::lines[offsets[i]];
    }
    return 0;
}

int gpiod_line_request_bulk_output(struct gpiod_line_bulk* bulk, const char* consumer, const int* default_vals) {
    lampgrid::fake_gpiod::record((std::string("request ") + consumer).c_str(), bulk, default_vals);
    std::lock_guard lock(state().mutex);
    if (state().requestError) {
        errno = state().requestError;
        return -1;
    }
    return 0;
}

int gpiod_line_set_value_bulk(struct gpiod_line_bulk* bulk, const int* values) {
    lampgrid::fake_gpiod::record("set", bulk, values);
    return 0;
}

void gpiod_line_release_bulk(struct gpiod_line_bulk* bulk) { lampgrid::fake_gpiod::record("release", bulk, nullptr); }

}  // extern "C"

// Module resets. A module registers, where it is defined, the function that
// puts its state back to the start-up values (assigning {} to its state
// struct, plus what it keeps across resets); reset_all_modules() runs every
// registered one, so a test gets a clean machine without listing modules.
// A module that is not linked into a program registers nothing and needs
// no reset.
#pragma once

using module_reset_fn = void (*)();

// Adds fn (once; a second registration of the same function is ignored).
// Returns the number of registered resets.
int module_register_reset(module_reset_fn fn);
// Runs the registered resets in registration order.
void reset_all_modules();

// Registers fn at static-initialisation time, in the file that defines it.
#define MODULE_RESET(fn) \
    [[maybe_unused]] static const int module_reset_registered_##fn = module_register_reset(fn)

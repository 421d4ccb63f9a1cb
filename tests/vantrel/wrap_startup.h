// wrap_startup.h - a joystick for the start-up tests. Debian's SDL finds one
// only on a machine that has one; the library only tests the handle it gets,
// so a stand-in serves where a test needs the open to succeed.
#pragma once

namespace joystick_stand_in {

void offer_next(); // the next SDL_JoystickOpen gives a stand-in handle, whatever the machine has

} // namespace joystick_stand_in

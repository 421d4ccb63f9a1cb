// script.cpp - the button script named by MMSP2_SCRIPT (a stub for now).
//
// Still to come: reading the script at the model's start, and running its
// commands at their frames and times.
#include "model.h"

namespace model {

void script_start()
{
}

void script_frame(unsigned long frame)
{
    (void)frame;
}

void script_gpio_read()
{
}

} // namespace model

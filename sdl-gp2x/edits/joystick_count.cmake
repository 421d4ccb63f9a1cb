# The console always has its one joystick: SDL_NumJoysticks answers 1, also
# before SDL_Init starts the joystick subsystem and after SDL_Quit. SDL's
# own index checks and event pump keep going by SDL_numjoysticks.
sdl_edit(src/joystick/SDL_joystick.c
  FIND [=[
int SDL_NumJoysticks(void)
{
	return SDL_numjoysticks;
}
]=]
  REPLACE [=[
int SDL_NumJoysticks(void)
{
	return 1;
}
]=])

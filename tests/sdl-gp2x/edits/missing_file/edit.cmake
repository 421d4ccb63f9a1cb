# An edit of a file that SDL does not have.
sdl_edit(src/video/gp2x/SDL_gp2xvideo.c
  FIND [=[int]=]
  REPLACE [=[long]=])

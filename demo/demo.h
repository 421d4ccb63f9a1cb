/* demo.h - the demonstration program's program-wide state and its frame loop,
 * shared by its main and by the harness that drives it unattended.
 */
#ifndef VANTREL_DEMO_H
#define VANTREL_DEMO_H

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

extern SDL_Surface *demo_screen; /* the screen from video_init; every frame draws on it */
extern int demo_quit;            /* 1 once button 8 has been seen */
extern int demo_fps;             /* frames of the last completed measuring interval */
extern int demo_box_x;           /* left edge of the box, screen pixels (starts at 120) */
extern int demo_box_y;           /* top edge of the box, screen pixels (starts at 110) */

void demo_run(void);             /* loads the assets, runs the frame loop until button 8, frees them */

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_DEMO_H */

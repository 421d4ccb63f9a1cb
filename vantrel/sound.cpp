// sound.cpp - samples and music over SDL_mixer: load, play, fade, pause, halt
// and free them. Every sample, channel and fade lives in the mixer; loads and
// music starts report their steps, refused sample starts print one line.

#include "vantrel.h"

#include <stdio.h>  // printf, puts: the step reports

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

const char *const kUnknownFormat = "Unknown format";

// The wait of music_fade_out when no fade-out could be started.
const Uint32 kFadeBusyDelayMs = 100;

void report_load(const void *loaded)
{
    puts(loaded ? "\t\t\t\tOK" : "\t\t\t\tERROR");
}

// The mixer takes -1 for all channels and indexes its table with any other
// number it gets, a negative one too; a channel below -1 goes no further.
bool channel_known(int channel)
{
    if (channel >= -1)
        return true;
    Mix_SetError("Invalid channel %d", channel);
    return false;
}

void report_channel(int result)
{
    if (result < 0)
        puts("Error playing channel.");
}

// Music starts act only when no music is playing (paused music counts).
bool announce_music_start(Mix_Music *music)
{
    if (Mix_PlayingMusic())
        return false;
    printf("Playing music (%s)...", music_type_name(music));
    return true;
}

void report_music_start(int result)
{
    puts(result >= 0 ? "\t\t\tOK" : "\t\t\tERROR");
}

} // namespace

extern "C" Mix_Chunk *sound_load(const char *path)
{
    printf("Loading \"%s\"...", path);
    // The mixer owns the stream and closes it; it refuses a null stream.
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
    report_load(chunk);
    return chunk;
}

extern "C" void sound_free(Mix_Chunk *chunk)
{
    if (chunk)
        Mix_FreeChunk(chunk);
}

extern "C" void sound_set_volume(int channel, int volume)
{
    if (channel_known(channel))
        Mix_Volume(channel, volume);
}

extern "C" void sound_pause(int channel)
{
    if (channel_known(channel))
        Mix_Pause(channel);
}

extern "C" void sound_halt(int channel)
{
    if (channel_known(channel))
        Mix_HaltChannel(channel);
}

extern "C" void sound_fade_out(int channel, int ms)
{
    if (channel_known(channel))
        Mix_FadeOutChannel(channel, ms);
}

extern "C" void sound_play(Mix_Chunk *chunk, int channel, int loops)
{
    report_channel(Mix_PlayChannelTimed(channel, chunk, loops, -1));
}

extern "C" void sound_play_timed(Mix_Chunk *chunk, int channel, int loops, int ticks)
{
    report_channel(Mix_PlayChannelTimed(channel, chunk, loops, ticks));
}

extern "C" void sound_fade_in(Mix_Chunk *chunk, int channel, int loops, int ms)
{
    report_channel(Mix_FadeInChannelTimed(channel, chunk, loops, ms, -1));
}

extern "C" void sound_fade_in_timed(Mix_Chunk *chunk, int channel, int loops, int ms, int ticks)
{
    report_channel(Mix_FadeInChannelTimed(channel, chunk, loops, ms, ticks));
}

extern "C" Mix_Music *music_load(const char *path)
{
    printf("Loading \"%s\"...", path);
    Mix_Music *music = Mix_LoadMUS(path);
    report_load(music);
    return music;
}

extern "C" void music_free(Mix_Music *music)
{
    // The mixer waits for a running fade-out of this music before it halts it.
    if (music)
        Mix_FreeMusic(music);
}

extern "C" const char *music_type_name(Mix_Music *music)
{
    switch (Mix_GetMusicType(music)) {
    case MUS_CMD:
        return "Command based format";
    case MUS_WAV:
        return "WAVE/RIFF format";
    case MUS_MOD:
    case MUS_MODPLUG: // the same format through another decoder
        return "MOD format";
    case MUS_MID:
        return "MIDI format";
    case MUS_OGG:
        return "OGG format";
    case MUS_MP3:
    case MUS_MP3_MAD: // the same format through another decoder
        return "MP3 format";
    default:
        return kUnknownFormat;
    }
}

extern "C" void music_set_volume(int volume)
{
    Mix_VolumeMusic(volume);
}

extern "C" void music_set_position(double position)
{
    Mix_SetMusicPosition(position);
}

extern "C" void music_play(Mix_Music *music, int loops)
{
    if (announce_music_start(music))
        report_music_start(Mix_PlayMusic(music, loops));
}

extern "C" void music_fade_in(Mix_Music *music, int loops, int ms)
{
    if (announce_music_start(music))
        report_music_start(Mix_FadeInMusic(music, loops, ms));
}

extern "C" void music_fade_in_at(Mix_Music *music, int loops, int ms, double position)
{
    if (announce_music_start(music))
        report_music_start(Mix_FadeInMusicPos(music, loops, ms, position));
}

extern "C" void music_fade_out(int ms)
{
    // A running fade, in or out, is left as it is: this mixer's
    // Mix_FadeOutMusic would otherwise re-time it or turn a fade-in round.
    if (Mix_FadingMusic() == MIX_NO_FADING && Mix_FadeOutMusic(ms))
        return; // the fade runs on in the mixer; music_free waits for it
    // No music, or a fade already running: give a running one a moment.
    if (Mix_PlayingMusic())
        SDL_Delay(kFadeBusyDelayMs);
}

extern "C" void music_halt(void)
{
    if (Mix_PlayingMusic())
        Mix_HaltMusic();
}

extern "C" void music_toggle_pause(void)
{
    // Paused music still counts as playing; the pause itself is read apart.
    if (Mix_PlayingMusic() && !Mix_PausedMusic())
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}

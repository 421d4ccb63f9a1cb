// wrap_media.cpp - the reported music type of wrap_media.h: Mix_GetMusicType
// as the library calls it, passed through until a test sets a type; and the
// SDL_Delay calls and the mixer's channel calls, recorded and passed through.

#include "wrap_media.h"

namespace {

bool faked;
int reported;
std::vector<Uint32> delays;
std::vector<std::string> channel_calls;

void record(const char *call, int channel)
{
    channel_calls.push_back(std::string(call) + "(" + std::to_string(channel) + ")");
}

void record(const char *call, int channel, int value)
{
    channel_calls.push_back(std::string(call) + "(" + std::to_string(channel) + ", " + std::to_string(value) + ")");
}

} // namespace

namespace fake_music_type {

void set(int type)
{
    faked = true;
    reported = type;
}

void clear()
{
    faked = false;
}

} // namespace fake_music_type

namespace delay_watch {

void clear()
{
    delays.clear();
}

const std::vector<Uint32> &calls()
{
    return delays;
}

} // namespace delay_watch

namespace channel_watch {

void clear()
{
    channel_calls.clear();
}

const std::vector<std::string> &calls()
{
    return channel_calls;
}

} // namespace channel_watch

extern "C" {

Mix_MusicType __real_Mix_GetMusicType(const Mix_Music *music);

Mix_MusicType __wrap_Mix_GetMusicType(const Mix_Music *music)
{
    return faked ? static_cast<Mix_MusicType>(reported) : __real_Mix_GetMusicType(music);
}

void __real_SDL_Delay(Uint32 ms);

void __wrap_SDL_Delay(Uint32 ms)
{
    delays.push_back(ms);
    __real_SDL_Delay(ms);
}

int __real_Mix_Volume(int channel, int volume);
void __real_Mix_Pause(int channel);
int __real_Mix_HaltChannel(int channel);
int __real_Mix_FadeOutChannel(int channel, int ms);

int __wrap_Mix_Volume(int channel, int volume)
{
    record("Mix_Volume", channel, volume);
    return __real_Mix_Volume(channel, volume);
}

void __wrap_Mix_Pause(int channel)
{
    record("Mix_Pause", channel);
    __real_Mix_Pause(channel);
}

int __wrap_Mix_HaltChannel(int channel)
{
    record("Mix_HaltChannel", channel);
    return __real_Mix_HaltChannel(channel);
}

int __wrap_Mix_FadeOutChannel(int channel, int ms)
{
    record("Mix_FadeOutChannel", channel, ms);
    return __real_Mix_FadeOutChannel(channel, ms);
}

} // extern "C"

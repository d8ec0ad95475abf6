/* The game's menu drawn by a program that uses SDL2 alone, as a user of SDL
 * would write it: a 600 x 450 window, the pictures made once in the window
 * surface's format, and every frame the events read, the surface cleared,
 * the background and the two buttons copied onto it and the surface shown,
 * paced to 60 frames a second by one sleep to the frame's deadline.  Like a
 * game with sounds (and like the engine, which opens its sound device at
 * start-up so that the first sound plays at once) it keeps an audio device
 * open in the engine's output format and period, its callback writing
 * silence as a mixer with nothing to play does.
 *
 * Usage: sdl_menu SECONDS [--no-sound]
 * It prints "frames N cpu_us T": the frames shown after the first second and
 * the CPU time (user and system, all threads) they took. */
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

enum { kWidth = 600, kHeight = 450, kButtonWidth = 200, kButtonHeight = 50, kFps = 60 };

static double cpu_us(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

/* A picture of the given size in the window's format, filled with a colour. */
static SDL_Surface* make_picture(const SDL_PixelFormat* format, int width, int height, Uint8 r, Uint8 g, Uint8 b) {
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, width, height, format->BitsPerPixel, format->format);
  if (picture != NULL) SDL_FillRect(picture, NULL, SDL_MapRGB(format, r, g, b));
  return picture;
}

static void write_silence(void* userdata, Uint8* stream, int length) {
  (void)userdata;
  SDL_memset(stream, 0, (size_t)length);
}

/* 44100 Hz, 16-bit stereo, 1024 frames a period: the engine's output. */
static SDL_AudioDeviceID open_sound(void) {
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = write_silence;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &want, &have, 0);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device;
}

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 3.0;
  if (seconds <= 1.0) seconds = 3.0;
  const int sound = !(argc > 2 && strcmp(argv[2], "--no-sound") == 0);
  /* The window's own framebuffer, not one through a GPU texture. */
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "sdl_menu: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("sdl menu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_SHOWN);
  SDL_Surface* screen = window != NULL ? SDL_GetWindowSurface(window) : NULL;
  if (screen == NULL) {
    fprintf(stderr, "sdl_menu: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioDeviceID device = 0;
  if (sound && (device = open_sound()) == 0) {
    fprintf(stderr, "sdl_menu: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* background = make_picture(screen->format, kWidth, kHeight, 40, 60, 90);
  SDL_Surface* ordering = make_picture(screen->format, kButtonWidth, kButtonHeight, 200, 120, 40);
  SDL_Surface* memory = make_picture(screen->format, kButtonWidth, kButtonHeight, 40, 160, 90);
  if (background == NULL || ordering == NULL || memory == NULL) {
    fprintf(stderr, "sdl_menu: %s\n", SDL_GetError());
    return 1;
  }

  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 period = frequency / kFps;
  const Uint64 start = SDL_GetPerformanceCounter();
  Uint64 deadline = start + period;
  const Uint64 warmEnd = start + frequency;
  const Uint64 end = start + (Uint64)(seconds * (double)frequency);
  long frames = 0;
  double cpuStart = 0;
  int measuring = 0;
  int mouseX = 0, mouseY = 0;
  int running = 1;
  while (running) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) running = 0;
    }
    SDL_GetMouseState(&mouseX, &mouseY);
    SDL_FillRect(screen, NULL, 0);
    SDL_BlitSurface(background, NULL, screen, NULL);
    SDL_Rect at = {100, 100, kButtonWidth, kButtonHeight};
    SDL_BlitSurface(ordering, NULL, screen, &at);
    at.y = 300;
    SDL_BlitSurface(memory, NULL, screen, &at);
    SDL_UpdateWindowSurface(window);
    if (measuring) ++frames;

    Uint64 now = SDL_GetPerformanceCounter();
    if (!measuring && now >= warmEnd) {
      measuring = 1;
      cpuStart = cpu_us();
    }
    if (now >= end) break;
    if (now < deadline) SDL_Delay((Uint32)((deadline - now) * 1000 / frequency));
    deadline += period;
    if (deadline < now) deadline = now + period; /* a late frame does not bring a burst of catching up */
  }
  printf("frames %ld cpu_us %.0f\n", frames, cpu_us() - cpuStart);
  SDL_FreeSurface(background);
  SDL_FreeSurface(ordering);
  SDL_FreeSurface(memory);
  if (device != 0) SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

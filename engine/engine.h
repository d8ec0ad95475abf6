// The engine as a program sees it: the entry function a program defines, the
// settings made before start-up, start-up and shutdown, the frame (message
// pump, waits, clocks, random numbers, the log), the screen and the drawing
// state, graphs and their drawing, fonts and strings, input, sound, movies in
// graphs, network connections and HTTP transfers.
//
// A program includes this header and no other of the engine or the platform.
// Every call answers 0 on success and -1 on failure unless it says otherwise;
// handles are ints (-1 for none).  Texts are Shift-JIS.
#pragma once

#include <cstddef>
#include <cstdint>

// --- the program's entry --------------------------------------------------------

// Defined by the program: the engine's process entry calls it and ends the
// process with its result (no exit handler runs).  The arguments are null
// and 0.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// --- settings made before start-up ----------------------------------------------

// The window's title (at most 255 characters kept); also applied to a window
// that exists.
int SetMainWindowTitle(const char* title);
// 1 window mode, 0 full screen.  Before start-up it only records the choice;
// after it, the screen is set again in the new mode.
int ChangeWindowMode(int windowMode);
// Asks for a screen of the size and bits (refresh -1 for any; -1 in an
// argument keeps the current value); before start-up it only records them.
// 0, -1 on failure, or -2 after falling back to another mode.  A side of 0
// is unset: 640 wide or 480 high once started.  Any other side below 1 or
// above 65535 is refused with -1 and a log line, the mode kept.
int SetScreenMode(int width, int height, int bits, int refresh);
// 0 switches the log file "AppLog.txt" off; 1 (the default) on.
int EnableAppLog(int flag);
// 1 (the default): graphs are drawn through the 3D device when it can be
// used.  0 before start-up: the 3D device is not started and every graph is
// drawn in software.
int SetUse3DGraphs(int flag);
// Non-zero: the software blends quantise the blend parameter to 16 levels.
int SetFastBlendFlag(int flag);
// The window's shape from a picture's non-zero pixels (none: no shape); one
// set before start-up is given to the window when it is made.
int SetWindowShapeFromFile(const char* fileName);

// The replaceable low-level file functions through which every file the
// engine reads is opened (paths are Shift-JIS).
struct FileAccessTable {
  void* (*open)(const char* path, int readAhead, int blocking);
  int (*close)(void* file);
  int (*tell)(void* file);
  int (*seek)(void* file, int offset, int origin);  // origin 0 start, 1 current, 2 end
  size_t (*read)(void* buffer, size_t elementSize, size_t count, void* file);
  int (*eof)(void* file);
  int (*idle)(void* file);
  int (*setDir)(const char* path);
  int (*getDir)(char* buffer);  // buffer of 260 characters
};
// Installs a table (null installs the defaults).
int SetFileAccessFuncs(const FileAccessTable* table);

// The most bytes of PCM that `LoadSoundFile` decodes a sound to when it
// loads it whole; a larger sound is refused with a log line.
constexpr int kDefaultMaxDecodedSoundBytes = 1 << 30;
// Sets that limit (up to what one buffer holds): 0, or -1 (nothing
// changes) for a size below 1.
int SetMaxDecodedSoundBytes(int bytes);

// A framed connection stops taking bytes from its socket while it holds this
// many received bytes that the program has not read, so that the peer is
// held back (default 4 MB), or while it holds as many as the largest framed
// ReadNetData or PeekNetData on it asked for when that is more: only the
// program's own reads raise what a connection may hold, never its peer.
// SendNetData refuses bytes that would leave more than this many waiting to
// be sent on a framed connection (default 64 MB).  0, or -1 for a size below
// 1.  The settings hold until the engine shuts down.
int SetNetReceiveLimit(int bytes);
int SetNetSendLimit(int bytes);

// Called after a display loss once the screen is rebuilt, to give every
// graph its pixels again; null restores the engine's own reload of each
// graph from its picture file.
using RestoreCallback = int (*)();
int SetRestoreCallback(RestoreCallback callback);

// --- start-up and shutdown --------------------------------------------------------

// Brings every engine service up (and opens the window): 0, or -1 after
// shutting down again when a service cannot start.
int EngineStartup();
int EngineShutdown();

// --- the frame ----------------------------------------------------------------------

// Dispatches the waiting window messages and services files, sounds, network
// connections and transfers; waits while the window is inactive.  -1 when the
// program is to end, else 0.
int PumpWindowMessages();
// Pumps window messages until the given milliseconds have passed (once for
// 0) or the program quits.  Returns 0.
int SleepWithMessages(int milliseconds);
// 1 in window mode, 0 in full screen.
int IsWindowedMode();
// The desktop's size and colour bits, as measured when the window was made
// (each pointer may be null).
int GetDesktopMetrics(int* width, int* height, int* colourBits);

// Milliseconds of the multimedia clock, wrapping after 2^32; elapsed times
// are differences of two readings.  With useCpuCounter = 1, a time-stamp
// counter present and the engine started, the time-stamp counter is read
// instead.
uint32_t ReadMillisecondClock(int useCpuCounter);
// Microseconds: the time-stamp counter as above, else the performance
// counter when it was chosen at start-up, else the millisecond clock x 1000.
uint64_t ReadMicrosecondClock(int useCpuCounter);

// MT19937 random numbers, seeded at window creation.  SeedRandomMT reseeds
// (and answers the last value of the first block).
uint32_t SeedRandomMT(uint32_t seed);
uint32_t NextRandomMT();
// A value from 0 to maximum inclusive.
int RandomUpTo(int maximum);

// Appends a text to the log; a line is stamped with the milliseconds since
// start-up and indented at its first piece.  Always returns -1, so that a
// failure path can return its result.
int WriteAppLog(const char* text);
int WriteAppLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One more, or one less, tab before the following lines.
int AppLogIndentIn();
int AppLogIndentOut();

// --- the screen and the drawing state ------------------------------------------------

int GetScreenSize(int* width, int* height);
int GetScreenBitDepth();
// Presents the back screen (flip in full screen, copy into the window), after
// waiting for the vertical blank when the wait flag is set (on from start-up).
int PresentScreen();
int SetVSyncWaitFlag(int flag);
int WaitVerticalBlank(int count);

// The pixel value of the screen for a colour (on an 8-bit screen the index
// of the nearest palette entry), and the colour of a pixel value (-1 for an
// index outside the palette).
int MakeScreenColor(int red, int green, int blue);
int SplitScreenColor(int pixel, int* red, int* green, int* blue);

// Draw targets beside graph handles.
constexpr int kFrontScreen = -4;
constexpr int kBackScreen = -2;

enum BlendMode : int {
  BlendNone = 0,          // the source replaces the target
  BlendAlpha = 1,         // the source over the target, weighted by the parameter (0 to 255)
  BlendAdd = 2,           // the weighted source added to the target, saturated
  BlendSub = 3,           // the weighted source subtracted from the target, floored at 0
  BlendMul = 4,           // the target multiplied by the source
  BlendAddPass = 5,       // the additive pass of a subtraction on 3D graphs (inside the engine)
  BlendTextureAlpha = 7,  // handed to the back ends, never stored (inside the engine)
  BlendXor = 8,           // the source XOR the target (software drawing on 16-bit screens)
};

int SetBlendMode(int mode, int param);
// A graph handle, kFrontScreen or kBackScreen.
int SetDrawTarget(int target);
int GetDrawTarget();
// The draw area of the target (right and bottom excluded).
int SetDrawClipRect(int x1, int y1, int x2, int y2);
// Clears the draw area of the target.
int ClearDrawTarget();

// --- graphs ---------------------------------------------------------------------------

// How a movie's frames reach the graph a movie file was loaded into.
enum MovieSurfaceMode : int {
  MovieSurfaceStream = 0,   // the stream's own sample surface, copied into the graph
  MovieSurfaceOverlay = 1,  // an overlay shown on the screen (this platform has none)
  MovieSurfaceRgb24 = 2,    // a 24-bit RGB surface in system memory, copied into the graph
};

// Loads a picture (BMP, JPEG, PNG, BGRA, TGA, DDS; with its "_a" alpha
// picture when one lies beside it) or else a movie into a new graph: its
// handle, or -1.  mirror 1 loads it mirrored left to right.
int LoadGraphFile(const char* path, int use3D, int mirror, int movieSurfaceMode);
// LoadGraphFile (path, 1, 0, MovieSurfaceStream).
int LoadGraphDefault(const char* path);
// A blank graph of the size (alphaFlag 1: with an alpha channel): its
// handle, or -1.  A graph is 1 to 65535 pixels wide and high, and a graph
// drawn through the 3D device at most as large as 64 of its textures cover;
// any other size is refused with -1 and a log line.
int CreateGraphHandle(int width, int height, int use3D, int alphaFlag);
int DeleteGraphHandle(int handle, int logFlag);
int DeleteAllGraphHandles(int logFlag);
// Registers an int with the graph: set to 0 now and to 1 when the graph is
// deleted (null: none).
int SetGraphDeleteNotify(int handle, int* notify);
// The size of a graph, or of the screen for kFrontScreen and kBackScreen
// (each pointer may be null).
int QueryGraphSize(int target, int* width, int* height);

// The settings graphs made from now on take: colour bits (0 for the
// screen's), an alpha channel, the alpha test, system memory (0 video
// memory where it can).  The NewGraph names are the same settings.
int SetCreateColorBitDepth(int bits);
int GetCreateColorBitDepth();
int SetNewGraphColorBitDepth(int bits);
int GetNewGraphColorBitDepth();
int SetAlphaChFlag(int flag);
int GetAlphaChFlag();
int SetNewGraphAlphaChFlag(int flag);
int GetNewGraphAlphaChFlag();
int SetAlphaTestFlag(int flag);
int GetAlphaTestFlag();
int SetNewGraphAlphaTestFlag(int flag);
int GetNewGraphAlphaTestFlag();
int SetSystemMemoryFlag(int flag);
int GetSystemMemoryFlag();
// 1: video memory where it can (system memory otherwise).
int SetUseVideoMemory(int flag);
int GetUseVideoMemory();

// --- drawing ------------------------------------------------------------------------------

// transparent 1 keys out the graph's colour key.
int DrawGraph(int x, int y, int handle, int transparent);
// The graph stretched onto the rectangle (mirrored when x2 < x1 or y2 < y1).
int DrawExtendGraph(int x1, int y1, int x2, int y2, int handle, int transparent);
int DrawMirroredGraph(int x, int y, int handle, int transparent);
// A rectangle of the graph placed at (x, y).
int DrawGraphPart(int x, int y, int srcX, int srcY, int width, int height, int handle, int transparent, int mirror);
// Fills the graph with a colour and alpha.
int FillGraphSolid(int handle, int red, int green, int blue, int alpha);
// A string in a colour (a screen pixel value) with an edge colour (0 for no
// edge), across or (vertical 1) down.
int DrawStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor, int vertical);
int DrawStringDefault(int x, int y, const char* text, int color, int edgeColor);
// A label followed by a number in the radix.
int DrawLabeledNumberWithFont(int x, int y, const char* label, int value, int radix, int color, int font,
                              int edgeColor);
int DrawLabeledNumber(int x, int y, const char* label, int value, int radix, int color, int edgeColor);

// --- fonts ----------------------------------------------------------------------------------

// A font by face (null: the default face), size (-1: 16), thickness (-1: 6),
// type (-1: 0; 1 and 3 with an edge, 2 and 3 anti-aliased), charset index (2
// takes UTF-16 strings), slot (-1: the first free one) and check value (-1:
// the next one): its handle, or -1.
int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charsetIndex, int slot, int check);
int DeleteFontHandle(int font);
// Registers an int with the font: set to 0 now and to 1 when the font is
// deleted (null: none).
int SetFontDeleteNotify(int font, int* notify);
// Makes the default font again with the size and thickness.
int ResetDefaultFont(const char* face, int size, int thickness);
// The face (room for 256 bytes), size and thickness of a font (each pointer
// may be null).
int QueryFontSettings(char* faceOut, int* sizeOut, int* thicknessOut, int font);
int GetStandardFontHandle();
// 1 for a live font handle, else 0.
int IsValidFontHandle(int font);
int QueryFontSize(int font);
int QueryDefaultFontSize();

// --- input ----------------------------------------------------------------------------------

// 1 while the key of the scan code (Escape is 1) is down, else 0.
int IsKeyDown(int scanCode);
// The cursor position relative to the client area in window mode (to the
// screen in full screen), into each non-null pointer; returns 0.
int ReadMousePosition(int* x, int* y);
// Bit 0 left, bit 1 right, bit 2 middle, each set while the button is down.
int ReadMouseButtons();
// The next typed character (1 or 2 bytes, out[1] = 0 for one) or 0 when
// there is none yet; with remove 0 it stays.
int PopInputChar(char out[2], int remove);

// Line edits: up to 20, each editing one line of text from the typed
// characters; the active one is fed once per frame by the message pump.
constexpr int kLineEditTextMax = 65535;  // the largest text a line edit takes, in bytes
// Makes an empty line edit of at most `maximum` bytes; its handle, or -1
// when the table is full or the maximum is not 1 to kLineEditTextMax.
int MakeLineEdit(int maximum, int cancelAllowed, int singleByteOnly, int digitsOnly);
// Makes `handle` the edit the pump feeds (-1 for none).  An edit that takes
// double-byte text turns the input method on.
int SetActiveLineEdit(int handle);
// Replaces the text (cut at a character boundary to the maximum) and puts
// the cursor at its end.
int SetLineEditText(int handle, const char* text);
// Moves the cursor to the character boundary at or before `byteOffset`.
int SetLineEditCursor(int handle, int byteOffset);
// Copies the text, cut to fit with its terminator, and the cursor (each
// pointer may be null).
int GetLineEditText(int handle, char* out, int outSize, int* cursor);
// 0 while editing, 1 ended by Enter, 2 cancelled by Escape; -1 for an
// invalid handle.
int GetLineEditState(int handle);
int DeleteLineEdit(int handle);
int DeleteAllLineEdits();

// --- sound ----------------------------------------------------------------------------------

// Loads a WAVE, Ogg Vorbis or MPEG audio file with `bufferCount` buffers (1
// to 10: how many plays of it may overlap): its handle, or -1.
int LoadSoundFile(const char* path, int bufferCount);
int LoadSound(const char* path);
int DeleteSoundHandle(int handle, int logFlag);
int DeleteAllSoundHandles(int logFlag);
// Play types: 0 waits for the end, 3 loops, anything else plays once in the
// background.  fromTop 1 starts at the beginning.
int PlaySoundHandle(int handle, int playType, int fromTop);
int StopSoundHandle(int handle);
// 1 while playing, 0 when not, -1 for a bad handle or without a device.
int CheckSoundPlaying(int handle);

// --- movies in graphs ------------------------------------------------------------------------

// The movie a graph was loaded with: 0 for a graph without one, -1 for an
// invalid handle.
int PlayGraphMovie(int graphHandle);
int PauseGraphMovie(int graphHandle);
int CloseGraphMovie(int graphHandle);

// --- network --------------------------------------------------------------------------------

// Up to 64 TCP connections, framed (each chunk preceded by its 4-byte
// little-endian length) or plain, serviced by the message pump.  Addresses
// are numeric IPv4 or IPv6 addresses.
int StartNetwork();
// Listens on a port (0: any free one) of a numeric IPv4 address (null: every
// local address); the listening connection's handle, or -1.
int ListenNetWork(int port, const char* ipv4Address);
// Connects to an address; the new connection's handle, or -1.  It counts as
// connected once the connect event has come.  With autoClose a lost
// connection closes itself, unread bytes and all, in the first
// PumpWindowMessages after IsNetConnected has reported its loss (answered
// 0); its handle is refused from then on.
int ConnectNetWork(const char* address, int port, int framed, int autoClose);
// The handle of the oldest accepted connection not yet handed out, or -1.
// Accepted connections are framed and close themselves as autoClose says.
int GetNewAcceptNetWork();
int CloseNetHandle(int handle);
// 1 connected, 0 not (yet), -1 refused.
int IsNetConnected(int handle);
// Bytes received and not yet read.  Framed, the count stops at what the
// connection may hold (SetNetReceiveLimit): waiting for more than the
// receive limit to arrive never ends until a ReadNetData or PeekNetData of
// that size has raised it.
int GetNetReceivedSize(int handle);
// Framed: 0 after taking exactly `size` bytes, -1 when fewer are held.  A
// size past the receive limit raises what the connection may hold to that
// size, so that the read succeeds once the bytes have come; a size past
// 2^31 - 1001 bytes, more than a connection can hold, is refused (-1 and a
// log line).  Plain: the bytes taken.  Peek leaves them in place.
int ReadNetData(int handle, void* buffer, int size);
int PeekNetData(int handle, void* buffer, int size);
// Framed: 0 once the bytes are queued.  Plain: the bytes sent.
int SendNetData(int handle, const void* data, int length);
// Bytes handed to SendNetData that have not yet gone out (a plain connection
// queues none: 0); -1 refused.
int GetNetUnsentSize(int handle);

// Up to 100 HTTP/1.0 transfers over plain connections, stepped by the
// message pump.
constexpr int kHttpTransferMax = 100;
constexpr int kHttpHostMax = 127;  // characters
constexpr int kHttpPathMax = 255;
// Transfer results: busy, finished, failed; and the details of a failure.
constexpr int kHttpBusy = -1;
constexpr int kHttpDone = 0;
constexpr int kHttpFailed = 2;
constexpr int kHttpDetailOtherStatus = 0;
constexpr int kHttpDetailNotFound = 1;
constexpr int kHttpDetailNoMemory = 2;
constexpr int kHttpDetailLost = 3;
constexpr int kHttpDetailWriteFailed = 4;
// Each starts a transfer to a numeric host address and answers its index,
// or -1.  The body goes to a new file (Shift-JIS name) or, with a null name,
// into a heap block whose address the transfer stores in *bodyTarget (the
// caller frees it with free); a failed transfer frees the block and sets
// *bodyTarget to null.
int StartHttpGet(const char* host, int port, const char* path, const char* fileName, void** bodyTarget);
int StartHttpPost(const char* host, int port, const char* path, const void* body, int bodySize, const char* fileName,
                  void** bodyTarget);
int StartHttpHead(const char* host, int port, const char* path);
// The result (kHttpBusy, kHttpDone or kHttpFailed), its detail, the length
// from Content-Length (-1 when none came) and the body bytes received (at
// most 2^31 - 1 told); 0, or -1 for an index that holds no transfer.  Null
// pointers are skipped.
int GetHttpTransferResult(int index, int* result, int* detail, int* length, int* received);
// Ends a transfer (a busy one as finished) and frees its slot.
int DeleteHttpTransfer(int index);
int DeleteAllHttpTransfers();

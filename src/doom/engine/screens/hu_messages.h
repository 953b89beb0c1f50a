#pragma once

// The heads-up display: the console player's one-line messages at the top of the screen, the
// level title above the status bar while the automap is open, and in network games the chat
// line, the incoming chat messages and the outgoing chat queue. It owns the heads-up font,
// which the menus write with too.

#include "doom/engine/game/d_event.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/hu_lib.h"

#include <cstdint>

namespace vorla::doom::engine {

// The font covers '!' .. '_'; other characters are blanks.
inline constexpr int32_t HU_FONT_START = '!';
inline constexpr int32_t HU_FONT_END = '_';
inline constexpr int32_t HU_FONT_SIZE = HU_FONT_END - HU_FONT_START + 1;
// How long a message stays up, in tics.
inline constexpr int32_t HU_MESSAGE_TICS = 140;
inline constexpr int32_t HU_CHAT_QUEUE_SIZE = 128;
// The chat destination that means every player.
inline constexpr int32_t HU_BROADCAST = 5;

// Loaded by HU_Init and kept for the whole run.
extern Patch const* hu_font[HU_FONT_SIZE];
// The glyph of a character folded to upper case, or null for one the font lacks (drawn as a
// blank).
Patch const* HU_Glyph(char c);
// A message is shown, and for how many more tics.
extern bool message_on;
extern int32_t message_timer;
// Set by the menus: the next message shows even with messages off, and stays until it times out.
extern bool message_forced;
// The shown message may not be replaced by an ordinary one.
extern bool message_sticky;
// The chat line is open.
extern bool chat_on;
// The message line at the top, the level title above the status bar and the chat line under
// the message; rebuilt at every level start.
extern ScrollText message_widget;
extern TextLine title_widget;
extern InputText chat_widget;

void HU_Init();
void HU_EraseAll();
void HU_DrawAll();
// When the console player's body is spawned at a level start.
void HU_StartLevel();
void HU_Tick();
// True when the heads-up display took the event.
bool HU_HandleEvent(EngineEvent const& event);
// The next queued chat character, or 0.
char HU_NextChatChar();
// Queues one outgoing chat character; a full queue drops it and tells the player.
void HU_QueueChatChar(char c);
// What the level-title line shows.
char const* HU_LevelTitle();

}

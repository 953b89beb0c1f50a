/*
 * Runs the console player's heads-up display: HU_Tick moves player.message strings set elsewhere
 * into a one-line message widget, times them out, and takes in other players' chat characters from
 * their tic commands. HU_HandleEvent either opens the chat line or, while it is open, echoes typed
 * keys into chat_widget and pushes them onto a ring queue that HU_NextChatChar drains. A chat line
 * travels as a destination character, its text and an Enter; receivers build it in per-player
 * input buffers that are never drawn and show it only when complete and addressed to them. HU_Init
 * must load the font before HU_StartLevel builds the widgets from it.
 */
#include "doom/engine/screens/hu_messages.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

namespace vorla::doom::engine {

Patch const* hu_font[HU_FONT_SIZE];
bool message_on = false;
int32_t message_timer = 0;
bool message_forced = false;
bool message_sticky = false;
bool chat_on = false;
ScrollText message_widget;
TextLine title_widget;
InputText chat_widget;

namespace {

// Indexed by the sending player and put before that player's completed chat lines.
constexpr char const* player_prefixes[MAX_PLAYERS] = { "Green: ", "Indigo: ", "Brown: ", "Red: " };

// Follows every Alt press and release; while set, the next key is read as a chat macro number.
bool right_alt_down = false;
// Only ever incremented, so the replies escalate over the whole run.
int32_t talk_to_self_count = 0;
// Per sender, the last destination received: a player index plus one, or HU_BROADCAST.
int32_t chat_destination[MAX_PLAYERS];
// Ring buffer: chat_head is where the next character goes, chat_tail the next to read, and equal
// means empty.
char chat_queue[HU_CHAT_QUEUE_SIZE];
int32_t chat_head = 0;
int32_t chat_tail = 0;
// The text of a sent chat line or macro, shown to the sender.
char last_message[HU_MAX_LINE_LENGTH + 1];

// What the other players are typing; never shown, only completed lines are.
InputText incoming[MAX_PLAYERS];
// The incoming buffers' on-flag.
constexpr bool never = false;

int32_t font_height() { return hu_font[0]->height; }

Player& console() { return players[console_player]; }

void show_message(char const* prefix, char const* text)
{
    HUlib_AddMessage(&message_widget, prefix, text);
    message_on = true;
    message_timer = HU_MESSAGE_TICS;
}

int32_t players_in_game()
{
    int32_t count = 0;
    for (bool in_game : player_in_game)
        count += in_game;
    return count;
}

char const* talk_to_self_message()
{
    ++talk_to_self_count;
    // Counts 1-2 mumble, 3-5 ask who's there, 6-8 scare, 9-31 rave, and 32 on have lost it.
    if (talk_to_self_count < 3)
        return "You mumble to yourself";
    if (talk_to_self_count < 6)
        return "Who's there?";
    if (talk_to_self_count < 9)
        return "You scare yourself";
    if (talk_to_self_count < 32)
        return "You start to rave";
    return "You've lost it...";
}

// A character another player's command carried: a destination, or part of their line.
void take_incoming(int32_t player, uint8_t c)
{
    // Values up to HU_BROADCAST are destinations, not text; start_chat sends one ahead of each
    // line.
    if (c <= HU_BROADCAST) {
        chat_destination[player] = c;
        return;
    }
    InputText* buffer = &incoming[player];
    // Only a completed line goes further; other characters just build up or edit the sender's
    // buffer.
    if (!HUlib_KeyInInputText(buffer, char(c)) || c != KEY_ENTER)
        return;
    int32_t destination = chat_destination[player];
    // An empty line, or one meant for a different player, is discarded.
    if (buffer->line.length != 0 && (destination == console_player + 1 || destination == HU_BROADCAST)) {
        show_message(player_prefixes[player], buffer->line.text);
        // Sticky, so an ordinary player message cannot replace the chat line before it times out.
        message_sticky = true;
        S_PlayEffect(nullptr, game_mode == GameMode::Commercial ? SFX_RADIO : SFX_TINK);
    }
    // Reset after every Enter so the sender's next line starts empty whoever this one was for.
    HUlib_ResetInputText(buffer);
}

bool start_chat(int32_t destination)
{
    chat_on = true;
    HUlib_ResetInputText(&chat_widget);
    HU_QueueChatChar(char(destination));
    return true;
}

bool chat_closed_key(EngineEvent const& event)
{
    if (event.data1 == key_message_refresh) {
        message_on = true;
        message_timer = HU_MESSAGE_TICS;
        return true;
    }
    if (!net_game)
        return false;
    if (event.data2 == key_multi_msg)
        return start_chat(HU_BROADCAST);
    // With at most two players only the broadcast key opens the chat.
    if (players_in_game() <= 2)
        return false;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (event.data2 != key_multi_msgplayer[i])
            continue;
        if (player_in_game[i] && i != console_player)
            return start_chat(i + 1);
        // The loop goes on after this, so the key still returns false.
        if (i == console_player)
            console().message = talk_to_self_message();
    }
    return false;
}

bool send_macro(int32_t key)
{
    int32_t number = key - '0';
    // Alt with a key other than a digit is no macro (and must not index past the ten).
    if (number < 0 || number > 9)
        return false;
    char const* macro = chat_macros[number];
    // The leading Enter completes whatever receivers have buffered from this chat line so far, so
    // the macro arrives as a line of its own.
    HU_QueueChatChar(KEY_ENTER);
    for (char const* c = macro; *c; ++c)
        HU_QueueChatChar(*c);
    HU_QueueChatChar(KEY_ENTER);
    chat_on = false;
    // player.message keeps only a pointer, so the text is copied into last_message, which outlives
    // the call.
    M_CopyString(last_message, macro, sizeof last_message);
    console().message = last_message;
    return true;
}

bool chat_key(EngineEvent const& event)
{
    // The key code, not the character, picks the macro, e.g. '3' gives macro 3.
    if (right_alt_down)
        return send_macro(event.data1);
    auto c = char(event.data2);
    bool taken = HUlib_KeyInInputText(&chat_widget, c);
    // Every taken key, backspace and Enter included, is queued so receivers replay the same edits
    // in their buffers.
    if (taken)
        HU_QueueChatChar(c);
    if (event.data2 == KEY_ENTER) {
        chat_on = false;
        if (chat_widget.line.length != 0) {
            M_CopyString(last_message, chat_widget.line.text, sizeof last_message);
            console().message = last_message;
        }
    } else if (event.data2 == KEY_ESCAPE) {
        chat_on = false;
    }
    return taken;
}

}

void HU_Init()
{
    char name[9];
    for (int32_t i = 0; i < HU_FONT_SIZE; ++i) {
        // Patch names come from the character code, e.g. '!' (33) loads STCFN033; the buffer holds
        // eight characters and the terminator.
        M_Format(name, sizeof name, "STCFN%.3d", HU_FONT_START + i);
        hu_font[i] = V_CachePatchByName(name, PU_STATIC);
    }
}

Patch const* HU_Glyph(char c)
{
    // 'a' folds to 'A' (65) and gives index 32; codes below '!' go negative and get null.
    int32_t index = uint8_t(to_upper_ascii(c)) - HU_FONT_START;
    return index >= 0 && index < HU_FONT_SIZE ? hu_font[index] : nullptr;
}

void HU_StartLevel()
{
    message_on = false;
    message_forced = false;
    message_sticky = false;
    chat_on = false;

    // One line at the top left, shown while message_on is set.
    HUlib_InitScrollText(&message_widget, 0, 0, 1, hu_font, HU_FONT_START, &message_on);
    // Placed one font height above row 167, so the title sits just above that row.
    HUlib_InitTextLine(&title_widget, 0, 167 - font_height(), hu_font, HU_FONT_START);
    for (char const* c = HU_LevelTitle(); *c; ++c)
        HUlib_AddChar(&title_widget, *c);
    // One row below the message line, drawn while chat_on is set.
    HUlib_InitInputText(&chat_widget, 0, font_height() + 1, hu_font, HU_FONT_START, &chat_on);
    for (InputText& buffer : incoming)
        HUlib_InitInputText(&buffer, 0, 0, hu_font, HU_FONT_START, &never);
}

void HU_Tick()
{
    // Only a running timer is counted down; reaching zero hides the message and lifts stickiness.
    if (message_timer != 0 && --message_timer == 0) {
        message_on = false;
        message_sticky = false;
    }

    Player& player = console();
    // A pending message replaces a sticky one only when forced; a forced message also shows with
    // messages off and then becomes sticky.
    if ((show_messages || message_forced) && player.message && (!message_sticky || message_forced)) {
        show_message(nullptr, player.message);
        player.message = nullptr;
        message_sticky = message_forced;
        message_forced = false;
    }

    if (!net_game)
        return;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i] || i == console_player || players[i].cmd.chat_char == 0)
            continue;
        take_incoming(i, players[i].cmd.chat_char);
        // Cleared after use so the same command's character is not taken twice.
        players[i].cmd.chat_char = 0;
    }
}

bool HU_HandleEvent(EngineEvent const& event)
{
    // Shift and key-ups are passed on, and Alt is only tracked, so none of them counts as taken.
    if (event.data1 == KEY_SHIFT)
        return false;
    if (event.data1 == KEY_ALT) {
        right_alt_down = event.type == EventType::KeyDown;
        return false;
    }
    if (event.type != EventType::KeyDown)
        return false;
    return chat_on ? chat_key(event) : chat_closed_key(event);
}

void HU_QueueChatChar(char c)
{
    // One slot stays empty to tell full from empty, so the queue holds at most HU_CHAT_QUEUE_SIZE
    // - 1 characters.
    if ((chat_head + 1) % HU_CHAT_QUEUE_SIZE == chat_tail) {
        console().message = "[Message unsent]";
        return;
    }
    chat_queue[chat_head] = c;
    chat_head = (chat_head + 1) % HU_CHAT_QUEUE_SIZE;
}

char HU_NextChatChar()
{
    if (chat_head == chat_tail)
        return 0;
    char c = chat_queue[chat_tail];
    chat_tail = (chat_tail + 1) % HU_CHAT_QUEUE_SIZE;
    return c;
}

void HU_DrawAll()
{
    HUlib_DrawScrollText(&message_widget);
    HUlib_DrawInputText(&chat_widget);
    // The title is drawn only while the automap is open, yet erasure is not tied to it.
    if (automap_active)
        HUlib_DrawTextLine(&title_widget, false);
}

void HU_EraseAll()
{
    HUlib_EraseScrollText(&message_widget);
    HUlib_EraseInputText(&chat_widget);
    HUlib_EraseTextLine(&title_widget);
}

}

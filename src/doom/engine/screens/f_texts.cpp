// The finale's story texts, by game and map. Lines stay within 36 characters and 14 rows so
// every text fits the 320 x 200 screen in the heads-up font.

#include "doom/engine/screens/f_finale.h"

namespace vorla::doom::engine {

namespace {

// Holds the story texts as constants and ties each to a mission, episode and map in text_screens,
// which F_ChooseText searches and F_DrawText types out. Every line ends in '\n' except the last,
// and each '\n' costs one typing step. This text follows map 8 of episode 1 (map 5 in a Chex
// version run) over FLOOR4_8. It has 12 rows and its longest line is 36 characters. At 320
// characters it is fully typed at counter 970 (10 + 320 * 3) and gives way to the art at 1211.
constexpr char episode1_end[] = "The last of the horned brutes falls\n"
                                "and the base goes quiet. You did it.\n"
                                "\n"
                                "But the exit pad hums with a light\n"
                                "that comes from no machine, and when\n"
                                "it throws you across the void you\n"
                                "land somewhere worse: on the moon\n"
                                "that vanished, wrapped in stone\n"
                                "that breathes.\n"
                                "\n"
                                "The story goes on beyond this\n"
                                "episode. Rest while you can.";

// Follows map 8 of episode 2 over SFLR6_1. It has 12 rows, the first at the full 36 characters,
// and doubled newlines make two empty rows.
constexpr char episode2_end[] = "The giant walker is scrap and smoke.\n"
                                "Nothing stands between you and the\n"
                                "edge of the moon, so you walk to it\n"
                                "and look down.\n"
                                "\n"
                                "Below you there is no sky, only a\n"
                                "red country of fire and bone. The\n"
                                "moon hangs over hell itself.\n"
                                "\n"
                                "There is one way home, and it runs\n"
                                "through the middle of that country.\n"
                                "You start climbing down.";

// Follows map 8 of episode 3 over MFLR8_4, so after it F_Tick switches music and draw_art runs the
// scroll. It has 12 rows, none longer than 35 characters.
constexpr char episode3_end[] = "The great spider shrieks once and\n"
                                "folds into a heap of legs. Hell has\n"
                                "lost its mastermind, and a door you\n"
                                "never saw opens onto a blue sky.\n"
                                "\n"
                                "You step through and smell grass.\n"
                                "Earth. Home.\n"
                                "\n"
                                "Yet the fields are far too quiet,\n"
                                "and the town on the hill is on\n"
                                "fire. Something came through\n"
                                "before you did...";

// Follows map 8 of episode 4 over MFLR8_3 and is the tallest text at 13 rows, so its last row
// starts at y = 10 + 12 * 11 = 142. Two of its lines reach 36 characters.
constexpr char episode4_end[] = "The last of them is dust. The beasts\n"
                                "that burned your town have paid,\n"
                                "every one of them, and the roads of\n"
                                "hell lie empty behind you.\n"
                                "\n"
                                "You take off your helmet and let the\n"
                                "wind dry your face. It is over, for\n"
                                "now.\n"
                                "\n"
                                "But far beneath the earth, in the\n"
                                "dark where the old gates sleep,\n"
                                "something is counting its dead and\n"
                                "planning a bigger war.";

// Follows map 6 in the Doom2 mission over SLIME16; Hacx reads it too through text_mission. It has
// 11 rows, none over 34 characters.
constexpr char city_map6[] = "You fought your way out of the\n"
                             "starport's lower levels. The way\n"
                             "ahead climbs into the city, where\n"
                             "the invaders have dug in deep.\n"
                             "\n"
                             "Somewhere up there a relay still\n"
                             "calls for help. Maybe someone is\n"
                             "left to answer it. Maybe it is\n"
                             "only bait.\n"
                             "\n"
                             "Check your ammunition and move on.";

// Follows Doom2 map 11 over RROCK14. It has 11 rows, with its longest lines at 34 characters.
constexpr char city_map11[] = "The city's heart has been torn out\n"
                              "and fed to the furnaces. You find\n"
                              "the relay at last, a dead man's\n"
                              "hand still pressed to its switch.\n"
                              "\n"
                              "His last message points across the\n"
                              "river, to the place where the gate\n"
                              "was first opened.\n"
                              "\n"
                              "If it was opened from there, it\n"
                              "can be closed from there.";

// Follows Doom2 map 20 over RROCK07. It has 11 rows, with blank rows after the fourth and the
// ninth.
constexpr char city_map20[] = "The gate stands before you, and it\n"
                              "is no door. It is a wound, and the\n"
                              "other side is bleeding into this\n"
                              "one.\n"
                              "\n"
                              "There is no closing it from here.\n"
                              "The only way to stop the bleeding\n"
                              "is to go through and find the\n"
                              "thing that holds it open.\n"
                              "\n"
                              "You take a breath and step inside.";

// Follows Doom2 map 30 over RROCK17. In the commercial game mode, a button press after SKIP_DELAY
// tics leaves it for the cast call rather than the next map. It has 12 rows, the second at 36
// characters.
constexpr char city_map30[] = "The beast at the heart of the wound\n"
                              "is dead, and the wound closes behind\n"
                              "you with a sound like a slammed\n"
                              "door.\n"
                              "\n"
                              "The sky over the ruined cities is\n"
                              "clear for the first time in months.\n"
                              "People crawl out of the shelters to\n"
                              "look at it.\n"
                              "\n"
                              "Nobody knows your name. That suits\n"
                              "you fine.";

// Follows Doom2 map 15 over RROCK13. Its row sits after the map 30 row, which changes nothing
// because F_ChooseText matches on the map number, not the position. It has 11 rows.
constexpr char city_map15[] = "A crack in the wall, a stale draft,\n"
                              "and a corridor that is on no plan.\n"
                              "You have found a hiding place from\n"
                              "some older war.\n"
                              "\n"
                              "The walls are grey and the banners\n"
                              "are red, and the guards have kept\n"
                              "their posts long after anyone\n"
                              "remembered to relieve them.\n"
                              "\n"
                              "Better see what they are guarding.";

// Follows Doom2 map 31 over RROCK19. At 10 rows it is the shortest of the Doom2 texts.
constexpr char city_map31[] = "Deeper still. The passage narrows\n"
                              "and the air grows thick with the\n"
                              "smell of old stone.\n"
                              "\n"
                              "Whoever built this place did not\n"
                              "want it found, and whoever guards\n"
                              "it now has waited a very long time\n"
                              "for a visitor.\n"
                              "\n"
                              "Do not keep them waiting.";

// Follows map 6 of GameMission::Tnt over SLIME16. Three of its lines reach 35 characters, its
// longest.
constexpr char lab_map6[] = "The research wing is sealed and the\n"
                            "alarms have finally stopped. You\n"
                            "count the bodies of the night shift\n"
                            "and stop at twelve.\n"
                            "\n"
                            "The evacuation shuttles left\n"
                            "without you. The only way out leads\n"
                            "through the reactor halls, where\n"
                            "the screaming came from.\n"
                            "\n"
                            "Load up. Keep moving.";

// Follows Tnt map 11 over RROCK14. It has 11 rows, the second a full 36 characters.
constexpr char lab_map11[] = "The reactor halls are behind you,\n"
                             "blackened and silent. In the control\n"
                             "room you find the logs of the\n"
                             "experiment that started all this.\n"
                             "\n"
                             "They were not trying to open a\n"
                             "door. They were trying to answer a\n"
                             "knock.\n"
                             "\n"
                             "The knocking comes from the deep\n"
                             "caverns below the complex.";

// Follows Tnt map 20 over RROCK07. text_mission maps no other mission onto Tnt, so this row and
// its siblings are picked only when Tnt itself is current. It has 10 rows.
constexpr char lab_map20[] = "The caverns open onto a lake of\n"
                             "molten rock, and across it the\n"
                             "things have built a city of their\n"
                             "own from the bones of the complex.\n"
                             "\n"
                             "They are not hiding any more. They\n"
                             "know you are coming, and they are\n"
                             "glad of it.\n"
                             "\n"
                             "Disappoint them.";

// Follows Tnt map 30 over RROCK17, so in the commercial game mode a button press after it starts
// the cast call. It has 11 rows.
constexpr char lab_map30[] = "The master of the bone city falls\n"
                             "and its towers crumble into the\n"
                             "lake. The knocking stops.\n"
                             "\n"
                             "On the surface pad you find a\n"
                             "shuttle half buried in ash. It still\n"
                             "has fuel. It still has a course\n"
                             "plotted for home.\n"
                             "\n"
                             "You sit down, strap in, and sleep\n"
                             "for the first time in weeks.";

// Follows Tnt map 15 over RROCK13. It has 10 rows, the second at 36 characters.
constexpr char lab_map15[] = "A maintenance hatch that should not\n"
                             "be there. Beyond it, a tunnel lit by\n"
                             "strange green lamps.\n"
                             "\n"
                             "Someone has been living down here\n"
                             "since long before the experiment.\n"
                             "They do not seem pleased to have\n"
                             "company.\n"
                             "\n"
                             "Make yourself at home anyway.";

// Follows Tnt map 31 over RROCK19. Its blank rows are the fourth and the sixth, only one text row
// apart.
constexpr char lab_map31[] = "The green tunnel ends at a door\n"
                             "marked with a warning in a language\n"
                             "nobody speaks.\n"
                             "\n"
                             "You open it anyway. You always do.\n"
                             "\n"
                             "On the other side the air is cold,\n"
                             "the floor is slick, and the whole\n"
                             "place smells of something very large\n"
                             "that is very hungry.";

// Follows map 6 of GameMission::Plutonia over SLIME16. As with Tnt, no other mission is mapped
// onto it. It has 10 rows.
constexpr char temple_map6[] = "The ambush at the outpost failed.\n"
                               "The creatures broke against your\n"
                               "fire like waves on a sea wall.\n"
                               "\n"
                               "But the outpost was only the front\n"
                               "porch. The house itself lies deeper\n"
                               "in the jungle, where the old temple\n"
                               "swallowed the expedition whole.\n"
                               "\n"
                               "You cut a path through the vines.";

// Follows Plutonia map 11 over RROCK14. It has 11 rows, none over 34 characters.
constexpr char temple_map11[] = "The temple is a maze of stone and\n"
                                "blood. Its priests were men once.\n"
                                "Now they are something that wears\n"
                                "men like coats.\n"
                                "\n"
                                "At the centre of the maze a stair\n"
                                "runs down into a red glow, and a\n"
                                "hot wind blows up it, smelling of\n"
                                "sulphur.\n"
                                "\n"
                                "Down it is, then.";

// Follows Plutonia map 20 over RROCK07. It has 10 rows and opens with a 36-character line.
constexpr char temple_map20[] = "You have walked through the kitchens\n"
                                "of hell and out the other side. The\n"
                                "cooks did not enjoy it.\n"
                                "\n"
                                "Now the path leads upward again, to\n"
                                "a fortress that floats on nothing,\n"
                                "where the gatekeeper holds the last\n"
                                "key.\n"
                                "\n"
                                "The climb will be long. Good.";

// Follows Plutonia map 30 over RROCK17, the text before the cast call in the commercial game mode.
// It has 12 rows, one of them at 36 characters.
constexpr char temple_map30[] = "The gatekeeper is dead and the key\n"
                                "is yours. You turn it, and the\n"
                                "floating fortress folds into itself\n"
                                "like paper in a fire.\n"
                                "\n"
                                "Across the jungle the temples go\n"
                                "dark one by one. The expedition is\n"
                                "avenged.\n"
                                "\n"
                                "You will tell this story for the\n"
                                "rest of your life. It will be a long\n"
                                "life, if you have any say in it.";

// Follows Plutonia map 15 over RROCK13. It is 224 characters long, so F_DrawText has typed all of
// it at counter 682 (10 + 224 * 3). In the commercial game mode only a button moves on from there.
constexpr char temple_map15[] = "Behind a false wall the temple hides\n"
                                "a second temple, older and colder\n"
                                "than the first.\n"
                                "\n"
                                "No sunlight has touched these stones\n"
                                "in ten thousand years, and the\n"
                                "things that live here have\n"
                                "forgotten what it looks like.\n"
                                "\n"
                                "Show them.";

// Follows Plutonia map 31 over RROCK19. It has 10 rows, none over 34 characters.
constexpr char temple_map31[] = "Below even the old temple lies a\n"
                                "crypt with one way in and no way\n"
                                "out.\n"
                                "\n"
                                "The door grinds shut behind you.\n"
                                "Something in the dark laughs, then\n"
                                "thinks better of it.\n"
                                "\n"
                                "The only way out is through\n"
                                "everything in here.";

}

// Holds twenty-two rows, one per text. The four first-game rows are keyed by episode on map 8; the
// six rows for each later mission are keyed by map alone. Each map number uses the same flat in
// all three later missions: map 6 SLIME16, 11 RROCK14, 20 RROCK07, 30 RROCK17, 15 RROCK13 and 31
// RROCK19. In a Chex version run F_ChooseText rewrites the four first-game map numbers to 5.
TextScreen text_screens[TEXT_SCREEN_COUNT] = {
    { GameMission::Doom, 1, 8, "FLOOR4_8", episode1_end },
    { GameMission::Doom, 2, 8, "SFLR6_1", episode2_end },
    { GameMission::Doom, 3, 8, "MFLR8_4", episode3_end },
    { GameMission::Doom, 4, 8, "MFLR8_3", episode4_end },

    { GameMission::Doom2, 0, 6, "SLIME16", city_map6 },
    { GameMission::Doom2, 0, 11, "RROCK14", city_map11 },
    { GameMission::Doom2, 0, 20, "RROCK07", city_map20 },
    { GameMission::Doom2, 0, 30, "RROCK17", city_map30 },
    { GameMission::Doom2, 0, 15, "RROCK13", city_map15 },
    { GameMission::Doom2, 0, 31, "RROCK19", city_map31 },

    { GameMission::Tnt, 0, 6, "SLIME16", lab_map6 },
    { GameMission::Tnt, 0, 11, "RROCK14", lab_map11 },
    { GameMission::Tnt, 0, 20, "RROCK07", lab_map20 },
    { GameMission::Tnt, 0, 30, "RROCK17", lab_map30 },
    { GameMission::Tnt, 0, 15, "RROCK13", lab_map15 },
    { GameMission::Tnt, 0, 31, "RROCK19", lab_map31 },

    { GameMission::Plutonia, 0, 6, "SLIME16", temple_map6 },
    { GameMission::Plutonia, 0, 11, "RROCK14", temple_map11 },
    { GameMission::Plutonia, 0, 20, "RROCK07", temple_map20 },
    { GameMission::Plutonia, 0, 30, "RROCK17", temple_map30 },
    { GameMission::Plutonia, 0, 15, "RROCK13", temple_map15 },
    { GameMission::Plutonia, 0, 31, "RROCK19", temple_map31 },
};

}

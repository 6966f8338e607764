// The one table of cues and their sounds.
#include "cue_table.h"

namespace vorlix::cues {

// One entry per cue, sixteen here, listed in the same order as the Cue values they name; each
// entry repeats its kebab-case name in both string fields and ends with a plain description of the
// sound. A std::array aggregate accepts fewer initialisers than kCueCount and value-initialises
// the rest, so a cue added without a line here still compiles, with an empty entry.
const std::array<CueInfo, kCueCount> kCueTable = {{
    {Cue::MenuMove, "menu-move", "menu-move", "a pebble tapped on stone"},
    {Cue::MenuValue, "menu-value", "menu-value", "two pebbles, the second higher"},
    {Cue::BonusChord, "bonus-chord", "bonus-chord", "a soft glassy chord opening"},
    {Cue::GameStart, "game-start", "game-start", "a water drop falling into a well"},
    {Cue::Slide, "slide", "slide", "a stone slab pushed a short way"},
    {Cue::Vanish, "vanish", "vanish", "a bubble rising and bursting"},
    {Cue::Lock, "lock", "lock", "a stone block set down"},
    {Cue::Free, "free", "free", "an eye blinking open: a short rising glint"},
    {Cue::WallBreak, "wall-break", "wall-break", "stone cracking into a few pieces"},
    {Cue::RingWarning, "ring-warning", "ring-warning", "a low double knock, like a heartbeat"},
    {Cue::PushOut, "push-out", "push-out", "a falling, sinking tone"},
    {Cue::BingoRow, "bingo-row", "bingo-row", "five quick rising stone chimes"},
    {Cue::StageClear, "stage-clear", "stage-clear", "water chimes rising to a held note"},
    {Cue::Win, "win", "win", "three rising marimba notes"},
    {Cue::Draw, "draw", "draw", "two equal marimba notes"},
    {Cue::Loss, "loss", "loss", "two falling muted notes"},
}};

}  // namespace vorlix::cues

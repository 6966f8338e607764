// The embedded WAV files of the cues, found by cue.
#include "sounds.h"

// Declares, for each sound, a pair of byte arrays with C linkage so their names stay unmangled:
// begin marks the file's first byte and end the byte just past its last.
#define SOUND(name) extern "C" const uint8_t vorlix_sound_##name##_begin[], vorlix_sound_##name##_end[];
SOUND(menu_move)
SOUND(menu_value)
SOUND(bonus_chord)
SOUND(game_start)
SOUND(slide)
SOUND(vanish)
SOUND(lock)
SOUND(free)
SOUND(wall_break)
SOUND(ring_warning)
SOUND(push_out)
SOUND(bingo_row)
SOUND(stage_clear)
SOUND(win)
SOUND(draw)
SOUND(loss)
#undef SOUND

namespace vorlix::cues {
namespace {

// The span's length is the distance between the two markers: markers 44 bytes apart give a 44-byte
// span, and equal markers give an empty one.
std::span<const uint8_t> Bytes(const uint8_t* begin, const uint8_t* end) {
  return {begin, static_cast<size_t>(end - begin)};
}

}  // namespace

// Each of the sixteen cues has its own case; a new Cue needs both a SOUND line above and a case
// here, or it falls to the empty result.
std::span<const uint8_t> SoundBytes(Cue cue) {
  switch (cue) {
    case Cue::MenuMove: return Bytes(vorlix_sound_menu_move_begin, vorlix_sound_menu_move_end);
    case Cue::MenuValue: return Bytes(vorlix_sound_menu_value_begin, vorlix_sound_menu_value_end);
    case Cue::BonusChord: return Bytes(vorlix_sound_bonus_chord_begin, vorlix_sound_bonus_chord_end);
    case Cue::GameStart: return Bytes(vorlix_sound_game_start_begin, vorlix_sound_game_start_end);
    case Cue::Slide: return Bytes(vorlix_sound_slide_begin, vorlix_sound_slide_end);
    case Cue::Vanish: return Bytes(vorlix_sound_vanish_begin, vorlix_sound_vanish_end);
    case Cue::Lock: return Bytes(vorlix_sound_lock_begin, vorlix_sound_lock_end);
    case Cue::Free: return Bytes(vorlix_sound_free_begin, vorlix_sound_free_end);
    case Cue::WallBreak: return Bytes(vorlix_sound_wall_break_begin, vorlix_sound_wall_break_end);
    case Cue::RingWarning: return Bytes(vorlix_sound_ring_warning_begin, vorlix_sound_ring_warning_end);
    case Cue::PushOut: return Bytes(vorlix_sound_push_out_begin, vorlix_sound_push_out_end);
    case Cue::BingoRow: return Bytes(vorlix_sound_bingo_row_begin, vorlix_sound_bingo_row_end);
    case Cue::StageClear: return Bytes(vorlix_sound_stage_clear_begin, vorlix_sound_stage_clear_end);
    case Cue::Win: return Bytes(vorlix_sound_win_begin, vorlix_sound_win_end);
    case Cue::Draw: return Bytes(vorlix_sound_draw_begin, vorlix_sound_draw_end);
    case Cue::Loss: return Bytes(vorlix_sound_loss_begin, vorlix_sound_loss_end);
  }
  // Reached only by a value outside the named cues, which then gets an empty span.
  return {};
}

}  // namespace vorlix::cues

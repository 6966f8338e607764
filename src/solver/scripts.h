// Solutions as vorlix-script scripts from program start, and their check through the script
// runner, which plays them on the real game.
#pragma once
#include <string>
#include <vector>

#include "search.h"

namespace vorlix::solver {

// One stage chosen on the menu and cleared: Down twice to the stage line, Right to stage N,
// Space; the presses; the result screen checked in state and frame.
std::string StageScript(int stage, const Solution& solution);

// All twenty stages from program start, stage 1 chosen on the menu, each cleared and the next
// started with Space on its result screen; after stage 20 Escape, and the title checked for the
// complete ring of cleared stages and the message that twenty bring.
std::string CampaignScript(const std::vector<Solution>& solutions);

// Runs a script through the script runner and reports whether its last printed state shows the
// given stages cleared and the result screen of a cleared stage (or the menu, when `menu`).
bool ScriptClears(const std::string& script, const std::vector<int>& stages, bool menu, std::string* why);

}  // namespace vorlix::solver

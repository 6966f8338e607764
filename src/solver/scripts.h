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

// The twenty stages from program start, stage 1 chosen on the menu, each cleared and the next
// started with Space on its result screen; after the last Escape, and the title checked for the
// ring of cleared stages and, when all twenty are, the message that they bring. A stage whose
// solution is not found is passed by through the menu and checked as not cleared.
std::string CampaignScript(const std::vector<Solution>& solutions);

// Runs a script through the script runner and reports whether its last printed state shows the
// given stages cleared and the result screen of a cleared stage (or the menu, when `menu`).
bool ScriptClears(const std::string& script, const std::vector<int>& stages, bool menu, std::string* why);

}  // namespace vorlix::solver

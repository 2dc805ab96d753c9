#pragma once
// Which lines the page may write to the engine. The page drives the whole
// dialogue, but a few engine options open files by the name they are given
// (a log file, a network file, endgame tables): a page that could set them
// could make the engine create or truncate any file of the user. So every
// line is one command, and `setoption` passes only for options named here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvessa::pikafish {

// The options the page may set: numbers and switches, none of which names a
// file. Compared without regard to case, as the engine compares them.
inline constexpr std::string_view kForwardedOptions[] = {
    "MultiPV", "Threads", "Hash", "Clear Hash", "Ponder", "Skill Level", "Move Overhead", "UCI_ShowWDL",
};

// Why `line` may not be written to the engine, or nothing when it may.
// `ownNetworks`: the network files of this host, the only values "EvalFile"
// may take.
std::optional<std::string> engineLineRefusal(std::string_view line, const std::vector<std::string>& ownNetworks);

}  // namespace corvessa::pikafish

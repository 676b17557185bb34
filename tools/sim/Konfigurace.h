#pragma once
// Configuration texts of the stand-ins (QXSIM_CONFIG files, program
// arguments): words separated by white space, "#" starting a comment that
// runs to the end of its line.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qxsim {

std::vector<std::string> ConfigWords(std::string_view text);

// One item "k=v,k=v,...": the first pair's value as head, the other pairs in
// rest. False when a part has no "=".
bool ItemPairs(const std::string& word, std::string& head,
               std::vector<std::pair<std::string, std::string>>& rest);
// A whole unsigned number (0x.. for hex); false for anything else.
bool ItemNumber(const std::string& s, uint64_t& out);

// Appends the text of a configuration file (--config FILE) and a line end;
// false when it cannot be read.
bool AppendConfigFile(const std::string& path, std::string& text);

} // namespace qxsim

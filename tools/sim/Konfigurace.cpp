#include "tools/sim/Konfigurace.h"

#include <sstream>

namespace qxsim {

std::vector<std::string> ConfigWords(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ws(line);
        std::string w;
        while (ws >> w)
            words.push_back(w);
    }
    return words;
}

} // namespace qxsim

/*
 * Turns configuration text into words and items. ConfigWords drops everything from a "#" to the
 * end of each line and splits the rest on white space. ItemPairs and ItemNumber then read one word
 * as comma-separated key=value pairs or as a number. AppendConfigFile adds a file's text to a
 * buffer before that buffer is split.
 */
#include "tools/sim/Konfigurace.h"

#include <cstdlib>
#include <fstream>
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

bool ItemPairs(const std::string& word, std::string& head,
               std::vector<std::pair<std::string, std::string>>& rest) {
    std::istringstream in(word);
    std::string item;
    bool first = true;
    while (std::getline(in, item, ',')) {
        auto eq = item.find('=');
        if (eq == std::string::npos) return false;
        // The first pair's key is dropped: for "module=5,perif=2", head is "5" and rest holds
        // ("perif", "2").
        if (first)
            head = item.substr(eq + 1);
        else
            rest.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        first = false;
    }
    // An empty word yields no item at all, so the result is false.
    return !first;
}

bool ItemNumber(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 0);
    // Base 0 reads "0x.." as hex and a leading 0 as octal, so "010" gives 8. Success needs the
    // parse to stop at the string's end.
    return *end == 0;
}

bool AppendConfigFile(const std::string& path, std::string& text) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    text += s.str();
    text += '\n';
    return true;
}

} // namespace qxsim

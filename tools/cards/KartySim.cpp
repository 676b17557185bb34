/*
 * Turns the configuration text shared by the simulator front ends into one card library's card
 * list, plus the leftover module words, and also supplies the call log and the reader for the
 * configuration file. ParseLibrary splits the text with Words and sorts each word by its library
 * prefix. It splits the library's own words on commas and fills a LibraryConfig through ParseCard
 * and Number. Every other word is passed on, one per line, to the module simulator. Both outputs
 * are written only once the whole text has been accepted.
 */
#include "tools/cards/KartySim.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cardsim {

namespace {

// Words of a configuration text: blanks and line ends separate, "#" starts
// a comment to the end of its line.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string w;
    bool comment = false;
    for (char ch : text) {
        if (comment) {
            if (ch == '\n') comment = false;
            continue;
        }
        if (ch == '#') {
            comment = true;
        } else if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
            w += ch;
            continue;
        }
        // A blank, line end or "#" ends the current word, so "a#b" yields "a" and starts a
        // comment. Runs of blanks push nothing because w is then empty.
        if (!w.empty()) words.push_back(std::move(w));
        w.clear();
    }
    if (!w.empty()) words.push_back(std::move(w));
    return words;
}

// getline yields no trailing empty part: "card," gives just "card", and "" gives no parts at all,
// which ParseLibrary reports as an empty card word.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

bool Number(const std::string& text, uint32_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, "0x" hex and leading-zero octal, so "010" reads as 8.
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Rejects trailing text, values above 32 bits, and a leading minus that strtoull would
    // otherwise wrap into a large value.
    if (*end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') return false;
    value = static_cast<uint32_t>(v);
    return true;
}

std::string ParseCard(const std::vector<std::string>& parts, uint32_t default_did,
                      CardConfig& card) {
    // The default is set first so a later did= overrides it; a repeated key keeps its last value.
    // parts[0] is "card", so keys start at index 1.
    card.did = default_did;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        auto eq = p.find('=');
        if (eq == std::string::npos) return "card key without value: " + p;
        std::string key = p.substr(0, eq), value = p.substr(eq + 1);
        if (key == "fault") {
            if (value == "mode")
                card.fault_mode = true;
            else if (value == "hang")
                card.fault_hang = true;
            else if (value == "fallback")
                card.fault_fallback = true;
            else if (value == "init")
                card.fault_init = true;
            else
                return "unknown card fault: " + value;
            continue;
        }
        // Every non-fault key needs a number, so "foo=x" reports a bad number rather than an
        // unknown key.
        uint32_t v = 0;
        if (!Number(value, v)) return "bad number in " + p;
        if (key == "did")
            card.did = v;
        else if (key == "bus")
            card.bus = v;
        else if (key == "slot")
            card.slot = v;
        else if (key == "didresult")
            card.did_result = v;
        else if (key == "busresult")
            card.bus_result = v;
        else if (key == "slotresult")
            card.slot_result = v;
        else if (key == "open")
            card.open_result = v;
        else if (key == "bar")
            card.bar_result = v;
        else if (key == "close")
            card.close_result = v;
        else if (key == "linetime")
            card.line_time = v;
        else
            return "unknown card key: " + key;
    }
    return {};
}

} // namespace

std::string ParseLibrary(std::string_view text, std::string_view word, uint32_t default_did,
                         LibraryConfig& conf, std::string& modules) {
    LibraryConfig s;
    bool any_card_word = false;
    std::string rest;
    const std::string own = std::string(word) + "=";
    for (const std::string& w : Words(text)) {
        // Words of either card library never reach the module simulator.
        if (w.starts_with("ox9162=") || w.starts_with("ox952=")) {
            // The other library's words are dropped here, neither parsed nor passed on as module
            // words.
            if (!w.starts_with(own)) continue;
            std::vector<std::string> parts = Split(w.substr(own.size()), ',');
            if (parts.empty()) return "empty card word";
            // Any word of this library, even none or list, suppresses the default card, so
            // "ox9162=none" leaves the card list empty.
            any_card_word = true;
            if (parts[0] == "card") {
                CardConfig card;
                if (std::string err = ParseCard(parts, default_did, card); !err.empty()) return err;
                s.cards.push_back(card);
            } else if (parts[0] == "none" && parts.size() == 1) {
                // no card at all
            } else if (parts[0] == "list" && parts.size() == 2 && parts[1].starts_with("result=")) {
                // substr(7) skips the "result=" prefix checked above.
                if (!Number(parts[1].substr(7), s.list_result)) return "bad number in " + w;
            } else {
                return "unknown card word: " + w;
            }
            continue;
        }
        rest += w;
        rest += '\n';
    }
    if (!any_card_word) {
        CardConfig card;
        card.did = default_did;
        s.cards.push_back(card);
    }
    // Built in a local so that an error return leaves conf and modules unchanged.
    conf = std::move(s);
    modules = std::move(rest);
    return {};
}

void CallLog::Add(std::string line) {
    // Lines beyond kMaxLines are silently dropped, while earlier lines are kept.
    if (m_lines.size() < kMaxLines) m_lines.push_back(std::move(line));
}

std::string CallLog::Take() {
    std::string text;
    for (const std::string& l : m_lines) {
        text += l;
        text += '\n';
    }
    m_lines.clear();
    return text;
}

std::string ConfigFromEnvironment() {
    const char* path = std::getenv("QXSIM_CONFIG");
    // An unset or empty variable, and a file that cannot be opened, both give the same empty text
    // as an empty file.
    if (path == nullptr || *path == '\0') return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace cardsim

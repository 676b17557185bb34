#pragma once
// Configuration texts of the stand-ins (QXSIM_CONFIG files, program
// arguments): words separated by white space, "#" starting a comment that
// runs to the end of its line.

#include <string>
#include <string_view>
#include <vector>

namespace qxsim {

std::vector<std::string> ConfigWords(std::string_view text);

} // namespace qxsim

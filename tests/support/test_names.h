#pragma once
// Names for the cases of parameterised tests, made from the text a case
// stands for: readable, and the same in every build.

#include <string>
#include <string_view>

namespace testing_support {

// Letters and digits stay; a sign or a space becomes a word, so that
// "-640" and "+640" stay apart; other marks become '_'. "" is "Empty".
std::string CaseName(std::string_view text);

}  // namespace testing_support

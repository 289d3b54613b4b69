// Texts of variables made safe to stand anywhere in an HTML page, attributes included.
#pragma once
#include <string>
#include <string_view>

namespace webgate {

// Appends text to out with the markup characters as entities ('"' &quot;, '&' &amp;, '<' &lt;,
// '>' &gt;, '\'' &#39;) and every byte of 128 or more as its decimal reference ("&#233;"):
// browsers read references 128-159 as cp1252 characters, so the page shows the variable's
// cp1252 text whatever charset it is read in. A value from an instrument line or another PC
// can therefore never add markup to the page.
void AppendHtmlSafe(std::string& out, std::string_view text);

}  // namespace webgate

namespace webgate {

// The page with a visible notice (the text made safe) at the start of its body, or at its start
// when it has no <body> tag: what the operator must know about the page (its values are blank).
std::string WithNotice(std::string_view page, std::string_view text);

}  // namespace webgate

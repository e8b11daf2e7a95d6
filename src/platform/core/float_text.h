// Numbers as text, the same digits in every build: the shortest text that reads
// back as the same float or double, and a strict reader for decimal numbers.
// Built on printf and strtod alone, which every C library we build with has,
// and kept free of the locale (no decimal point ever reaches strtod).
#pragma once

#include <string>
#include <string_view>

namespace vt {

// The fewest significant digits that read back as exactly `v`, written plainly
// or with an exponent, whichever is shorter (plainly on a tie): "0.1", "100",
// "16777216", "1e+10", "1e-05", "3.4028235e+38". A whole number written plainly
// shows its exact value ("123456792"). Zero keeps its sign ("-0"); the rest are
// "inf", "-inf", "nan" and "-nan".
std::string FloatText(float v);
std::string FloatText(double v);

// Reads the whole of `text` as a finite decimal number: an optional '-', digits
// with an optional point (".5" and "5." too), an optional exponent ("e-3",
// "E+7"). Anything else is refused: a '+' sign, spaces, hex, "inf", "nan", an
// exponent with no digits, and a value beyond the type's range or one that
// rounds to zero from digits that are not all zero. On refusal `out` is left as
// it was.
bool ParseFloatText(std::string_view text, double& out);
bool ParseFloatText(std::string_view text, float& out);

}  // namespace vt

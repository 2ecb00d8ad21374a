#pragma once

// Reads the decimal number at the start of text with a decimal point whatever locale the host set: leading
// white space and one sign are skipped, the text after the number is ignored. Answers false, leaving value
// as it was, when no number starts there or the number is not finite ("abc", "", "--1", "nan", "1e999").
bool ParseDecimal(const char* text, double& value);
